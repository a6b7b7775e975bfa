-- Demo chain for the sandbox and the tests.
-- "-- @database" lines choose the database for the statements after them
-- (TestDatabase reads them; demo-services.sh turns them into USE lines).
--
-- Customer 10001-20002-30003 "Lumivara Demo AB" (installation password demo1234)
--   store 1001  Butik Centrum, Stockholm, 0046, active, no store password,
--               sort Standard/Stor, groups kedja and sommar
--   store 1002  Butik Hamnen, Goteborg, 0046, active, store password hamn42,
--               sort Standard/Liten, group kedja
--   store 1003  Butik Norr, Umea, 0046, not active
--   store 2001  Butik Oslo, 0047, active, no store password
-- Customer 20001-30002-40003 "Nordisk Partner AB" (password partner99), the
-- demo track of store 1001
--   store 5001  Partnerbutik Centrum, 0046, active, no store password

-- @database customer
INSERT INTO Lumivara_Cid (Cid, CWpID, cWpUser) VALUES
    ('10001-20002-30003', '101', 'Lumivara Demo AB'),
    ('20001-30002-40003', '102', 'Nordisk Partner AB');

-- @database webshop
INSERT INTO wp_users (ID, user_login, user_pass, user_nicename, user_email, user_registered, display_name) VALUES
    (101, 'lumivara-demo', '', 'lumivara-demo', 'demo@lumivara.example', '2021-01-04 09:00:00', 'Lumivara Demo AB'),
    (102, 'nordisk-partner', '', 'nordisk-partner', 'info@partner.example', '2021-02-01 09:00:00', 'Nordisk Partner AB');

INSERT INTO wp_usermeta (user_id, meta_key, meta_value) VALUES
    ('101', 'billing_first_name', 'Anna'),
    ('101', 'billing_lmv_client', 'demo1234'),
    ('102', 'billing_lmv_client', 'partner99'),
    ('102', 'billing_city', 'Malmö');

-- @database store
INSERT INTO Lumivara_Store
    (Scid, Sstore, Sname, Scountry, Sactive, Scity, ScontactnameF, ScontactnameL, Sphone, Smail, Spassword, Ssort1, Ssort2, Sinstall)
VALUES
    ('10001-20002-30003', '1001', 'Butik Centrum', '0046', 1, 'Stockholm', 'Anna', 'Ström', '08-123 45 67', 'centrum@lumivara.example', NULL, 'Standard', 'Stor', 0),
    ('10001-20002-30003', '1002', 'Butik Hamnen', '0046', 1, 'Göteborg', 'Åke', 'Lind', '031-22 33 44', 'hamnen@lumivara.example', 'hamn42', 'Standard', 'Liten', 0),
    ('10001-20002-30003', '1003', 'Butik Norr', '0046', 0, 'Umeå', 'Björn', 'Öberg', '090-11 22 33', 'norr@lumivara.example', '', 'Standard', 'Liten', 0),
    ('10001-20002-30003', '2001', 'Butik Oslo', '0047', 1, 'Oslo', 'Kari', 'Nordmann', '+47 22 33 44 55', 'oslo@lumivara.example', NULL, 'Standard', 'Stor', 0),
    ('20001-30002-40003', '5001', 'Partnerbutik Centrum', '0046', 1, 'Malmö', 'Eva', 'Berg', '040-55 66 77', 'partner@partner.example', NULL, 'Bas', 'Alla', 0);

INSERT INTO Lumivara_SortName (Sort_CID, Sort_IDNo, Sort_Name, Sort_Country) VALUES
    ('10001-20002-30003', '1', 'Profil', '0046'),
    ('10001-20002-30003', '2', 'Storlek', '0046'),
    ('20001-30002-40003', '1', 'Sortiment', '0046'),
    ('20001-30002-40003', '2', 'Format', '0046');

INSERT INTO Lumivara_AddSort (AddSort_CID, AddSort_SortName) VALUES
    ('10001-20002-30003', 'Standard'),
    ('10001-20002-30003', 'Erbjudande'),
    ('10001-20002-30003', 'Affisch'),
    ('20001-30002-40003', 'Standard'),
    ('20001-30002-40003', 'Katalog');

INSERT INTO Lumivara_GroupItem (groupitem_cid, groupitem_storeid, groupitem_name) VALUES
    ('10001-20002-30003', '1001', 'Kedja'),
    ('10001-20002-30003', '1001', 'Sommar'),
    ('10001-20002-30003', '1002', 'Kedja');

-- Descriptions of the fixed-date publications of make-publications.py, under
-- their local (lower-case) names. RTF as the publishing side writes it: one
-- with \' escapes, one with the letters stored as they are, one with a field link.
INSERT INTO Lumivara_Print (P_CID, P_AddFileName, P_AddText) VALUES
    ('10001-20002-30003', '!_!_!_0046_sortiment_20200101_20991231_10001-20002-30003_standard_.pdf',
     '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Tahoma;}}{\\colortbl ;\\red0\\green0\\blue255;}\r\n\\viewkind4\\uc1\\pard\\f0\\fs20 Sortimentet f\\''f6r {\\b hela \\''e5ret} i alla butiker.\\par\r\nSkriv ut sidorna med \\''e4ndrade priser och s\\''e4tt upp dem vid kassan.\\par\r\nL\\''e4s mer: https://www.lumivara.example/sortiment\\par\r\n}\r\n'),
    ('10001-20002-30003', '!_standard_!_0046_kampanj_20210301_20210331_10001-20002-30003_standard_.pdf',
     '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset0 Tahoma;}}\r\n\\pard\\f0\\fs20 Vårkampanj – äntligen våren! Skyltar för fönster och kassa.\\par\r\nBeställ fler på http://www.lumivara.example/bestall\\par\r\n}\r\n'),
    ('10001-20002-30003', 'kedja_!_!_0046_medlemsvecka_20210510_20210516_10001-20002-30003_erbjudande_.pdf',
     '{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Tahoma;}}\r\n\\pard\\f0\\fs20\\uc1 Medlemsveckan f\\u246?r kedjans butiker. {\\field{\\*\\fldinst{HYPERLINK "https://www.lumivara.example/medlem"}}{\\fldrslt{\\ul Till medlemssidan}}}\\par\r\n}\r\n');
