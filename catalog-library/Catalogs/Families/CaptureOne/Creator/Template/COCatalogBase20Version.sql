-- The database version of the generation 20 catalog; README.md says where the numbers come from.
INSERT INTO ZVERSIONINFO (Z_ENT, Z_PK, ZVERSION, ZAUTHOR) VALUES (32, 1, 1310, '13.1.0');
