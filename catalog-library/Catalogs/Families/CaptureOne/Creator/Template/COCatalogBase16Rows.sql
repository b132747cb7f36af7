-- The rows the empty catalog of generation 16 starts with, on the tables of COCatalogBase16Schema.sql
-- (which also holds the ZENTITIES rows); README.md says which read or write needs each.

-- The version that wrote the catalog, as Capture One 16.8 records itself.
INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZAUTHOR, ZCOMPATIBILITY, ZCOMPATIBLEVERSION, ZFORMAT, ZVERSION) VALUES
    (32, 1, '16.8.6.25 Pro Mac', '16.8', 160800, '16.8.6.25 Pro Mac', 160800);

-- The document: a catalog (type 1) whose root is collection 1. The UUID is a placeholder the writer
-- replaces; the dates are the build's (Unix seconds) until the writer sets its own.
INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDATECREATED, ZDATEMODIFIED, ZDOCUMENTTYPE, ZDOCUMENTUUID,
                              ZROOTCOLLECTION, ZSELECTEDCOLLECTION) VALUES
    (34, 1, CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), 1,
     '00000000-0000-0000-0000-000000000000', 1, 2);

-- The fixed collections: the root (a project collection without parent) pointing at the all-images
-- collection, the import and capture roots and the trash; under it those four and the
-- internal-images collection, in this order. Every collection has a UUID (the writer gives the copy
-- fresh ones).
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZNAME, ZPARENT, ZCOLLECTIONINDEX, ZDOCUMENT, ZDATECREATED,
                         ZDATEMODIFIED, ZALLIMAGESCOLLECTION, ZLASTIMPORTSCOLLECTION,
                         ZLASTCAPTURESCOLLECTION, ZTRASHCOLLECTION) VALUES
    (7, 1, '00000000-0000-0000-0000-000000000001', 'root', NULL, NULL, 1,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), 2, 3, 4, 5),
    (40, 2, '00000000-0000-0000-0000-000000000002', 'All Images', 1, 0, NULL,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), NULL, NULL, NULL, NULL),
    (8, 3, '00000000-0000-0000-0000-000000000003', 'Recent Imports', 1, 1, NULL,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), NULL, NULL, NULL, NULL),
    (8, 4, '00000000-0000-0000-0000-000000000004', 'Recent Captures', 1, 2, NULL,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), NULL, NULL, NULL, NULL),
    (11, 5, '00000000-0000-0000-0000-000000000005', NULL, 1, 3, NULL,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), NULL, NULL, NULL, NULL),
    (39, 6, '00000000-0000-0000-0000-000000000006', NULL, 1, 4, NULL,
     CAST(strftime('%s', 'now') AS REAL), CAST(strftime('%s', 'now') AS REAL), NULL, NULL, NULL, NULL);
