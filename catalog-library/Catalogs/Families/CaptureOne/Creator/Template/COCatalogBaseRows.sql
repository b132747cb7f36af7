-- The rows both generations of the empty Capture One catalog start with; README.md says which
-- read or write needs each. The tables are made by the build from the records' column tables.

-- The entity numbers with their names, 1 to 47.
INSERT INTO ZENTITIES (Z_ENT, ZNAME) VALUES
    (1, 'Collection'),
    (2, 'AlbumCollection'),
    (3, 'FolderCollection'),
    (4, 'TempFolderCollection'),
    (5, 'SmartCollection'),
    (6, 'VariantCollection'),
    (7, 'ProjectCollection'),
    (8, 'VirtualFolderCollection'),
    (9, 'WCSCollection'),
    (10, 'SlideshowCollection'),
    (11, 'TrashCollection'),
    (12, 'Image'),
    (13, 'VariantMetadata'),
    (14, 'Stack'),
    (15, 'Variant'),
    (16, 'VariantLayer'),
    (17, 'VariantAdjustmentLayer'),
    (18, 'VariantDefaultLayer'),
    (19, 'VariantStyleLayer'),
    (20, 'VariantCombinedLayer'),
    (21, 'ProcessHistory'),
    (22, 'LocalAdjustmentsBaseLayer'),
    (23, 'LocalAdjustmentsLayer'),
    (24, 'LocalAdjustmentsStyleLayer'),
    (25, 'CapturePilot'),
    (26, 'Session'),
    (27, 'Catalog'),
    (28, 'EnabledOutputRecipe'),
    (29, 'Sidecar'),
    (30, 'Keywords'),
    (31, 'VariantKeywords'),
    (32, 'VersionInfo'),
    (33, 'StackImageLink'),
    (34, 'DocumentContent'),
    (35, 'CollectionVariantLink'),
    (36, 'CatalogFolderCollection'),
    (37, 'SelectedVariants'),
    (38, 'PathLocation'),
    (39, 'CatalogInternalImagesCollection'),
    (40, 'CatalogAllImagesCollection'),
    (41, 'ImageInCollectionProperties'),
    (42, 'VariantLayerLocalAdjustmentLink'),
    (43, 'CloneLayer'),
    (44, 'Keyword'),
    (45, 'Synonym'),
    (46, 'DocumentSetting'),
    (47, 'ImageInCollection');

-- The document: a catalog (type 1). The UUID is a placeholder.
INSERT INTO ZDOCUMENTCONTENT (Z_ENT, Z_PK, ZDOCUMENTTYPE, ZDOCUMENTUUID) VALUES
    (34, 1, 1, '00000000-0000-0000-0000-000000000000');

-- The fixed collections: the root (a project collection without parent) and, under it, the
-- all-images collection, the import and capture roots (groups), the trash and the internal-images
-- collection, in this order. The UUIDs are placeholders the writer replaces.
INSERT INTO ZCOLLECTION (Z_ENT, Z_PK, ZUUID, ZNAME, ZPARENT, ZCOLLECTIONINDEX) VALUES
    (7, 1, '00000000-0000-0000-0000-000000000001', 'root', NULL, NULL),
    (40, 2, '00000000-0000-0000-0000-000000000002', 'All Images', 1, 0),
    (8, 3, '00000000-0000-0000-0000-000000000003', 'Recent Imports', 1, 1),
    (8, 4, '00000000-0000-0000-0000-000000000004', 'Recent Captures', 1, 2),
    (11, 5, '00000000-0000-0000-0000-000000000005', NULL, 1, 3),
    (39, 6, '00000000-0000-0000-0000-000000000006', NULL, 1, 4);
