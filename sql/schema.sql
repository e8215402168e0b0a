-- Orvel database schema (MariaDB 10.11, InnoDB, utf8mb4).
-- Loaded by "scripts/db load" and by the test database of every test.
-- Each part of the system keeps its tables in a section of its own.
-- GUIDs are CHAR(36), times DATETIME, reals DOUBLE, series LONGBLOB.

-- database access
-- A scratch table the database layer checks itself with: every column kind
-- the system stores.
CREATE TABLE IF NOT EXISTS tb_dbprobe (
  ID      INT NOT NULL AUTO_INCREMENT,
  Guid    CHAR(36) NOT NULL DEFAULT '',
  Name    VARCHAR(255) NOT NULL DEFAULT '',
  Value   DOUBLE NULL,
  Note    TEXT NULL,
  Created DATETIME NULL,
  Data    LONGBLOB NULL,
  PRIMARY KEY (ID),
  KEY ix_dbprobe_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
