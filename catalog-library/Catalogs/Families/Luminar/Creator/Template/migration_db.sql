-- The empty migration database the Luminar writer copies beside every catalog it writes: one table,
-- with the versions' names, source file names and IPTC texts the catalog has no room for. The
-- renaming of a version updates its row by `_id_int_64`, the primary key. README.md names the
-- sources.
-- @record migrated_images

-- An index of ours: the reader looks rows up by the catalog image they became.
CREATE INDEX "quor_idx_migrated_images_id_image" ON "migrated_images" ("id_image_wide_ch");
