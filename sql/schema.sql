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

-- users
-- Users; login names compare byte for byte and are unique (a deleted
-- user's name stays taken); pwd holds a salted one-way hash
-- ("$y$..." or "$6$..."). PwdChange 1: the user must choose a new password
-- at the next login.
CREATE TABLE IF NOT EXISTS tb_user (
  ID            INT NOT NULL AUTO_INCREMENT,
  UserGuid      CHAR(36) NOT NULL DEFAULT '',
  UserName      VARCHAR(64) COLLATE utf8mb4_bin NOT NULL DEFAULT '',
  pwd           VARCHAR(255) NOT NULL DEFAULT '',
  Name          VARCHAR(255) NOT NULL DEFAULT '',
  Tel           VARCHAR(64) NOT NULL DEFAULT '',
  Mail          VARCHAR(255) NOT NULL DEFAULT '',
  RoleType      INT NOT NULL DEFAULT 0,
  LastLoginTime DATETIME NULL,
  isDel         INT NOT NULL DEFAULT 0,
  PwdChange     TINYINT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY ux_user_name (UserName),
  KEY ix_user_guid (UserGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Right masks per role and module (1 add, 2 delete, 4 modify, 8 view,
-- 16 execute); a missing row means the built-in default.
CREATE TABLE IF NOT EXISTS user_role (
  role     INT NOT NULL,
  module   INT NOT NULL,
  op_right INT NOT NULL DEFAULT 0,
  PRIMARY KEY (role, module)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Operation records and audit-trail entries; inserts fill the twelve
-- columns by position.
CREATE TABLE IF NOT EXISTS tb_useroperate (
  ID            INT NOT NULL AUTO_INCREMENT,
  UserGuid      CHAR(36) NOT NULL DEFAULT '',
  UserName      VARCHAR(255) NOT NULL DEFAULT '',
  ClassGuid     VARCHAR(64) NOT NULL DEFAULT '',
  ClassName     TEXT NULL,
  OperateModule INT NOT NULL DEFAULT 0,
  ModuleName    VARCHAR(64) NOT NULL DEFAULT '',
  OldValue      TEXT NULL,
  NewValue      TEXT NULL,
  Reason        TEXT NULL,
  Content       TEXT NULL,
  OpTime        DATETIME NULL,
  PRIMARY KEY (ID),
  KEY ix_useroperate_user (UserGuid),
  KEY ix_useroperate_class (ClassGuid),
  KEY ix_useroperate_time (OpTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- System settings as name and value rows: "bAuditTrail", "bAutoPDF",
-- "PDFPath".
CREATE TABLE IF NOT EXISTS tb_systemsetup (
  ID        INT NOT NULL AUTO_INCREMENT,
  SetupName VARCHAR(64) NOT NULL DEFAULT '',
  Value     TEXT NULL,
  PRIMARY KEY (ID),
  KEY ix_systemsetup_name (SetupName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
