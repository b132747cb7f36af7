-- The fixed rows of the empty Luminar 4 catalog (schema generation 121). README.md says why each is
-- there.
INSERT INTO "settings" ("main_app_version", "db_version") VALUES (4, 121);
INSERT INTO "volumes" ("_id_int_64", "guid_wide_ch", "info_wide_ch") VALUES (1, '', '');
INSERT INTO "filters" ("_id_int_64", "marked_to_delete_bool", "name_wide_ch", "library_order") VALUES (1, 0, NULL, 0);
INSERT INTO "reffolders" ("_id_int_64", "id_path_int_64", "guid_wide_ch") VALUES (1, 0, '');
