-- Web-shop database: the parts of the shop's user tables the client reaches.
CREATE TABLE wp_users (
    ID                   BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
    user_login           VARCHAR(60)  NOT NULL DEFAULT '',
    user_pass            VARCHAR(255) NOT NULL DEFAULT '',
    user_nicename        VARCHAR(50)  NOT NULL DEFAULT '',
    user_email           VARCHAR(100) NOT NULL DEFAULT '',
    user_registered      DATETIME     NULL DEFAULT NULL,
    display_name         VARCHAR(250) NOT NULL DEFAULT '',
    PRIMARY KEY (ID),
    KEY user_login_key (user_login)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;

-- user_id is kept as text: the client passes the customer's CWpID as text,
-- and a text column never turns a malformed id into a numeric match.
CREATE TABLE wp_usermeta (
    umeta_id    BIGINT UNSIGNED NOT NULL AUTO_INCREMENT,
    user_id     VARCHAR(20)  NOT NULL DEFAULT '0',
    meta_key    VARCHAR(255) NULL DEFAULT NULL,
    meta_value  LONGTEXT     NULL,
    PRIMARY KEY (umeta_id),
    KEY user_id (user_id),
    KEY meta_key (meta_key(191))
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_unicode_ci;
