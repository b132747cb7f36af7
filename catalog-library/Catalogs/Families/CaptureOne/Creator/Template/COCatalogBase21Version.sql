-- The database version of the generation 21 catalog; README.md says where the numbers come from.
INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZVERSION, ZAUTHOR) VALUES (32, 1, 1410, '14.1.0');
