-- The fixed rows of the empty Luminar AI catalog (database version 124). README.md says why each is
-- there, and which rows of a catalog the application makes are not known.
PRAGMA user_version = 124;
INSERT INTO "settings" ("main_app_version", "db_version") VALUES (5, 124);
INSERT INTO "volumes" ("_id_int_64", "guid_wide_ch", "info_wide_ch") VALUES (1, '', '');
INSERT INTO "filters" ("_id_int_64", "marked_to_delete_bool", "name_wide_ch", "library_order") VALUES (1, 0, NULL, 0);
INSERT INTO "reffolders" ("_id_int_64", "id_path_int_64", "guid_wide_ch") VALUES (1, NULL, '');
