-- Store database: stores, sort and kind names, groups, publication
-- descriptions and print records. Ids compare as the server's default
-- collation does (letter case ignored); the client compares exactly itself.

CREATE TABLE Lumivara_Store (
    S_ID           INT          NOT NULL AUTO_INCREMENT,
    Scid           VARCHAR(64)  NOT NULL,
    Sstore         VARCHAR(64)  NOT NULL,
    Sname          VARCHAR(255) NOT NULL DEFAULT '',
    -- VARCHAR keeps the trailing blanks some country codes carry.
    Scountry       VARCHAR(16)  NOT NULL DEFAULT '',
    Sactive        TINYINT(1)   NOT NULL DEFAULT 0,
    Scity          VARCHAR(255) NOT NULL DEFAULT '',
    ScontactnameF  VARCHAR(255) NOT NULL DEFAULT '',
    ScontactnameL  VARCHAR(255) NOT NULL DEFAULT '',
    Sphone         VARCHAR(64)  NOT NULL DEFAULT '',
    Smail          VARCHAR(255) NOT NULL DEFAULT '',
    Spassword      VARCHAR(255) NULL DEFAULT NULL,
    Ssort1         VARCHAR(64)  NOT NULL DEFAULT '',
    Ssort2         VARCHAR(64)  NOT NULL DEFAULT '',
    Sinstall       TINYINT(1)   NOT NULL DEFAULT 0,
    PRIMARY KEY (S_ID),
    KEY idx_store (Scid, Sstore)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Lumivara_SortName (
    Sort_ID       INT          NOT NULL AUTO_INCREMENT,
    Sort_CID      VARCHAR(64)  NOT NULL,
    Sort_IDNo     VARCHAR(8)   NOT NULL,
    Sort_Name     VARCHAR(255) NOT NULL DEFAULT '',
    Sort_Country  VARCHAR(16)  NOT NULL DEFAULT '',
    PRIMARY KEY (Sort_ID),
    KEY idx_sortname (Sort_CID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Lumivara_AddSort (
    AddSort_ID        INT          NOT NULL AUTO_INCREMENT,
    AddSort_CID       VARCHAR(64)  NOT NULL,
    AddSort_SortName  VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (AddSort_ID),
    KEY idx_addsort (AddSort_CID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

CREATE TABLE Lumivara_GroupItem (
    groupitem_id       INT          NOT NULL AUTO_INCREMENT,
    groupitem_cid      VARCHAR(64)  NOT NULL,
    groupitem_storeid  VARCHAR(64)  NOT NULL,
    groupitem_name     VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (groupitem_id),
    KEY idx_groupitem (groupitem_cid, groupitem_storeid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- Descriptions of publications, as RTF. Not unique: the first row found wins.
CREATE TABLE Lumivara_Print (
    P_ID           INT          NOT NULL AUTO_INCREMENT,
    P_CID          VARCHAR(64)  NOT NULL,
    P_AddFileName  VARCHAR(255) NOT NULL,
    P_AddText      LONGTEXT     NULL,
    PRIMARY KEY (P_ID),
    KEY idx_print (P_CID, P_AddFileName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- One row per print.
CREATE TABLE Lumivara_AddPrint (
    AP_ID              INT          NOT NULL AUTO_INCREMENT,
    AP_CID             VARCHAR(64)  NOT NULL DEFAULT '',
    AP_StoreId         VARCHAR(64)  NOT NULL DEFAULT '',
    AP_StoreName       VARCHAR(255) NOT NULL DEFAULT '',
    AP_PrintDate       DATETIME     NULL DEFAULT NULL,
    AP_PrintPage       TEXT         NULL,
    AP_HolePage        TINYINT(1)   NOT NULL DEFAULT 0,
    AP_TotNoPages      INT          NOT NULL DEFAULT 0,
    AP_PrintedNoPages  INT          NOT NULL DEFAULT 0,
    AP_AddName         VARCHAR(255) NOT NULL DEFAULT '',
    AP_Country         VARCHAR(16)  NOT NULL DEFAULT '',
    PRIMARY KEY (AP_ID),
    KEY idx_addprint (AP_CID, AP_StoreId)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
