-- Customer database: one row per customer of the publishing service.
CREATE TABLE Lumivara_Cid (
    Cid      VARCHAR(64)  NOT NULL,
    CWpID    VARCHAR(64)  NOT NULL DEFAULT '',
    cWpUser  VARCHAR(255) NOT NULL DEFAULT '',
    PRIMARY KEY (Cid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
