-- The schema of the empty Luminar catalogs the Luminar writer copies (Luminar 4, Luminar AI and
-- Luminar Neo share it). The build tool build-empty-luminar-catalog runs it, then the rows file of the
-- catalog's generation, into a new database with a rollback journal. README.md beside this file names
-- the source of every table, column, index, trigger and row, and what is not known.
--
-- A line "-- @record <table>" stands for the CREATE TABLE of a table that has a record: the tool
-- writes it from the table's column table (Schema/<Table>Columns.def), so the template holds exactly
-- the columns the records read and write, in their order, `_id_int_64` as INTEGER PRIMARY KEY.
-- Column definitions after a comma are columns of the table that no record carries.
--
-- The tables in the order of LuminarStructure.
CREATE TABLE "entity_favorite_aliases" ("_id_int_64" INTEGER PRIMARY KEY);
-- @record filter_attribute
-- @record filter_system
-- @record filters
-- @record filters_images
-- @record image_exiv_attributes
-- @record image_history_state_proxy
-- @record image_user_attributes
-- @record images
-- @record img_history_states
-- @record paths, "marked_to_delete_bool" INTEGER DEFAULT 0
CREATE TABLE "reffolder_attribute" ("_id_int_64" INTEGER PRIMARY KEY);
-- @record reffolder_system
-- @record reffolders
CREATE TABLE "resources" ("_id_int_64" INTEGER PRIMARY KEY);
-- @record settings
CREATE TABLE "smart_filters" ("_id_int_64" INTEGER PRIMARY KEY);
CREATE TABLE "smartfilter_attribute" ("_id_int_64" INTEGER PRIMARY KEY);
CREATE TABLE "tags" ("_id_int_64" INTEGER PRIMARY KEY);
-- @record volumes
-- @record paths_images

-- Indexes of ours, on the columns the reader and the writer look rows up by.
CREATE INDEX "quor_idx_images_guid_wide_ch" ON "images" ("guid_wide_ch");
CREATE INDEX "quor_idx_image_user_attributes_out_id" ON "image_user_attributes" ("_out_id_int_64");
CREATE INDEX "quor_idx_image_exiv_attributes_out_id" ON "image_exiv_attributes" ("_out_id_int_64");
CREATE INDEX "quor_idx_image_history_state_proxy_image_id" ON "image_history_state_proxy" ("_image_id_int_64");
CREATE INDEX "quor_idx_paths_images_val_id" ON "paths_images" ("_val_id_int_64");
CREATE INDEX "quor_idx_filters_images_key_id" ON "filters_images" ("_key_id_int_64");

-- Luminar's notification of album changes, as the writer re-creates it after its album inserts.
CREATE TRIGGER IF NOT EXISTS filter_image_insert_trigger AFTER INSERT ON filters_images                            BEGIN                            SELECT NotifyFilterRefUpdate('filters_images', 'INSERT', NEW._key_id_int_64, NEW._val_id_int_64);                            END;
