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

-- Failed password checks in a row per login name (logins and the old
-- password of a password change), kept across program starts; the wait
-- after too many counts from LastFail by the server's clock.
CREATE TABLE IF NOT EXISTS tb_loginfail (
  UserName  VARCHAR(64) COLLATE utf8mb4_bin NOT NULL,
  FailCount INT NOT NULL DEFAULT 0,
  LastFail  DATETIME(3) NOT NULL,
  PRIMARY KEY (UserName)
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

-- device model
-- The module catalogue: the device modules the installation knows, their
-- function units and the proxies they offer. Filled outside the system.
CREATE TABLE IF NOT EXISTS tb_moduledevice (
  ID        INT NOT NULL AUTO_INCREMENT,
  Guid      CHAR(36) NOT NULL DEFAULT '',
  Type      INT NOT NULL DEFAULT 0,
  Name      VARCHAR(255) NOT NULL DEFAULT '',
  ConnType  INT NOT NULL DEFAULT 0,
  GroupID   INT NOT NULL DEFAULT 0,
  GroupName VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_moduledevice_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_modulesubdevice (
  ID         INT NOT NULL AUTO_INCREMENT,
  Guid       CHAR(36) NOT NULL DEFAULT '',
  DeviceGuid CHAR(36) NOT NULL DEFAULT '',
  Type       INT NOT NULL DEFAULT 0,
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_modulesubdevice_device (DeviceGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_moduledeviceproxy (
  ID         INT NOT NULL AUTO_INCREMENT,
  DeviceGuid CHAR(36) NOT NULL DEFAULT '',
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  Type       INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_moduledeviceproxy_device (DeviceGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Channel settings of a device, one row per channel (Pipe); Parity and
-- StopBits in the serial channel's codes.
CREATE TABLE IF NOT EXISTS tb_serialconfig (
  deviceguid CHAR(36) NOT NULL DEFAULT '',
  Com        INT NOT NULL DEFAULT -1,
  Baud       INT NOT NULL DEFAULT 115200,
  Parity     INT NOT NULL DEFAULT 0,
  ByteSize   INT NOT NULL DEFAULT 8,
  StopBits   INT NOT NULL DEFAULT 0,
  Pipe       INT NOT NULL DEFAULT 0,
  KEY ix_serialconfig_device (deviceguid, Pipe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_tcpconfig (
  deviceguid CHAR(36) NOT NULL DEFAULT '',
  IP         VARCHAR(64) NOT NULL DEFAULT '',
  Port       INT NOT NULL DEFAULT 0,
  Pipe       INT NOT NULL DEFAULT 0,
  KEY ix_tcpconfig_device (deviceguid, Pipe)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Values of a method part's parameter tree (Type 1 integer, 2 real,
-- 3 text) and its command list, per analysis method and method part.
CREATE TABLE IF NOT EXISTS tb_SubDeviceMed (
  AnalyseGuid      CHAR(36) NOT NULL DEFAULT '',
  VarName          VARCHAR(255) NOT NULL DEFAULT '',
  Value            TEXT NULL,
  ModuleGuid       CHAR(36) NOT NULL DEFAULT '',
  Type             INT NOT NULL DEFAULT 0,
  ModuleDeviceGuid CHAR(36) NOT NULL DEFAULT '',
  KEY ix_subdevicemed_part (AnalyseGuid, ModuleGuid, VarName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_SubDeviceMedUserProg (
  AnalyseGuid CHAR(36) NOT NULL DEFAULT '',
  ModuleGuid  CHAR(36) NOT NULL DEFAULT '',
  Module      VARCHAR(255) NOT NULL DEFAULT '',
  VarName     VARCHAR(255) NOT NULL DEFAULT '',
  Value       TEXT NULL,
  `Index`     INT NOT NULL DEFAULT 0,
  KEY ix_subdevicemeduserprog_part (AnalyseGuid, ModuleGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- A device's protection commands, in list order.
CREATE TABLE IF NOT EXISTS tb_deviceprotect (
  deviceguid    CHAR(36) NOT NULL DEFAULT '',
  `Index`       INT NOT NULL DEFAULT 0,
  Module        VARCHAR(255) NOT NULL DEFAULT '',
  SubDeviceType INT NOT NULL DEFAULT 0,
  Param         VARCHAR(255) NOT NULL DEFAULT '',
  Value         TEXT NULL,
  KEY ix_deviceprotect_device (deviceguid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Modules shared by several instruments, with their use count, and the
-- proxies they offer.
CREATE TABLE IF NOT EXISTS tb_devicesource (
  Guid       CHAR(36) NOT NULL DEFAULT '',
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  ModuleGuid CHAR(36) NOT NULL DEFAULT '',
  Type       INT NOT NULL DEFAULT 0,
  ConnType   INT NOT NULL DEFAULT 0,
  Count      INT NOT NULL DEFAULT 0,
  KEY ix_devicesource_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_devicesourceproxy (
  DeviceGuid CHAR(36) NOT NULL DEFAULT '',
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  Type       INT NOT NULL DEFAULT 0,
  KEY ix_devicesourceproxy_device (DeviceGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- The column library (read only): columns, their gradient rows by
-- `index`, and the reference compounds of the virtual-column simulator.
CREATE TABLE IF NOT EXISTS tb_columninfo (
  No          VARCHAR(64) NOT NULL DEFAULT '',
  Name        VARCHAR(255) NOT NULL DEFAULT '',
  Guige       VARCHAR(255) NOT NULL DEFAULT '',
  Speed       DOUBLE NOT NULL DEFAULT 0,
  Temp        DOUBLE NOT NULL DEFAULT 0,
  EluentMode  INT NOT NULL DEFAULT 0,
  MobilePhase VARCHAR(255) NOT NULL DEFAULT '',
  Elec        INT NOT NULL DEFAULT 0,
  Count       INT NOT NULL DEFAULT 0,
  A           VARCHAR(255) NOT NULL DEFAULT '',
  B           VARCHAR(255) NOT NULL DEFAULT '',
  C           VARCHAR(255) NOT NULL DEFAULT '',
  D           VARCHAR(255) NOT NULL DEFAULT '',
  AC          DOUBLE NOT NULL DEFAULT 0,
  BC          DOUBLE NOT NULL DEFAULT 0,
  CC          DOUBLE NOT NULL DEFAULT 0,
  DC          DOUBLE NOT NULL DEFAULT 0,
  KEY ix_columninfo_no (No)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_colgradient (
  ColNo   VARCHAR(64) NOT NULL DEFAULT '',
  `index` INT NOT NULL DEFAULT 0,
  Time    DOUBLE NOT NULL DEFAULT 0,
  Conc    DOUBLE NOT NULL DEFAULT 0,
  KEY ix_colgradient_col (ColNo, `index`)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_colCompound (
  ID                  INT NOT NULL AUTO_INCREMENT,
  Name                VARCHAR(255) NOT NULL DEFAULT '',
  Concentration       DOUBLE NOT NULL DEFAULT 0,
  InjectVol           INT NOT NULL DEFAULT 0,
  ColumnName          VARCHAR(255) NOT NULL DEFAULT '',
  Speed               DOUBLE NOT NULL DEFAULT 0,
  Temp                DOUBLE NOT NULL DEFAULT 0,
  MobilePhase         VARCHAR(255) NOT NULL DEFAULT '',
  EluentConcentration DOUBLE NOT NULL DEFAULT 0,
  Height              DOUBLE NOT NULL DEFAULT 0,
  HalfWidth           DOUBLE NOT NULL DEFAULT 0,
  RetentionTime       DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ID)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Device exceptions; InstrumentGuid holds the device's GUID, CreateTime
-- the local time of the record.
CREATE TABLE IF NOT EXISTS tb_exception (
  ID             INT NOT NULL AUTO_INCREMENT,
  InstrumentGuid CHAR(36) NOT NULL DEFAULT '',
  SubModuleName  VARCHAR(255) NOT NULL DEFAULT '',
  Content        TEXT NULL,
  CreateTime     DATETIME NULL,
  PRIMARY KEY (ID),
  KEY ix_exception_device (InstrumentGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Chromatograms: the row with its check code, display settings, raw data
-- series, peaks with feature points, riders, shapes, noise and drift.
CREATE TABLE IF NOT EXISTS tb_chromatogram (
  Guid              VARCHAR(64) NOT NULL,
  TaskGuid          VARCHAR(64) NOT NULL DEFAULT '',
  SeqGuid           VARCHAR(64) NOT NULL DEFAULT '',
  ProjectGuid       VARCHAR(64) NOT NULL DEFAULT '',
  Name              VARCHAR(255) NOT NULL DEFAULT '',
  SampleName        VARCHAR(255) NOT NULL DEFAULT '',
  SampleType        INT NOT NULL DEFAULT 0,
  CreateTime        DATETIME NULL,
  EndTime           DATETIME NULL,
  MethodGuid        VARCHAR(64) NOT NULL DEFAULT '',
  MethodName        VARCHAR(255) NOT NULL DEFAULT '',
  State             INT NOT NULL DEFAULT 0,
  LoopCount         INT NOT NULL DEFAULT 0,
  InjectVol         INT NOT NULL DEFAULT 0,
  InjectTime        INT NOT NULL DEFAULT 0,
  VialNum           INT NOT NULL DEFAULT 0,
  CurIndex          INT NOT NULL DEFAULT 0,
  FileName          VARCHAR(1024) NOT NULL DEFAULT '',
  CalibrateGuid     VARCHAR(64) NOT NULL DEFAULT '',
  YUnit             INT NOT NULL DEFAULT 0,
  YUnitStr          VARCHAR(64) NOT NULL DEFAULT '',
  LastModifyTime    DATETIME NULL,
  BIntegral         INT NOT NULL DEFAULT 0,
  SampleVol         DOUBLE NOT NULL DEFAULT 0,
  DilFactor         DOUBLE NOT NULL DEFAULT 0,
  ISTDVol           DOUBLE NOT NULL DEFAULT 0,
  PrintTemplateGuid VARCHAR(64) NOT NULL DEFAULT '',
  SSTGuid           VARCHAR(64) NOT NULL DEFAULT '',
  showheaders       VARCHAR(255) NOT NULL DEFAULT '',
  HZ                INT NOT NULL DEFAULT 0,
  bDel              INT NOT NULL DEFAULT 0,
  MateVol           DOUBLE NOT NULL DEFAULT 0,
  SampleID          VARCHAR(255) NOT NULL DEFAULT '',
  CheckCode         CHAR(32) NOT NULL DEFAULT '',
  PRIMARY KEY (Guid),
  KEY ix_chromatogram_list (State, bDel, CreateTime),
  KEY ix_chromatogram_seq (SeqGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chromatogramext (
  ChromGuid VARCHAR(64) NOT NULL,
  RangeMax  DOUBLE NOT NULL DEFAULT 0,
  RangeMin  DOUBLE NOT NULL DEFAULT 0,
  CalcStd   INT NOT NULL DEFAULT 0,
  RangeMaxX DOUBLE NOT NULL DEFAULT 0,
  RangeMinX DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per data series; ID keeps the series in stored order.
-- SubDeviceGuid names the unit that gave it, so two units of one kind keep
-- their series apart.
CREATE TABLE IF NOT EXISTS tb_chromdatas (
  ID         INT NOT NULL AUTO_INCREMENT,
  ChromGuid  VARCHAR(64) NOT NULL,
  VarType    INT NOT NULL DEFAULT 0,
  MType      INT NOT NULL DEFAULT 0,
  VarName    VARCHAR(255) NOT NULL DEFAULT '',
  datas      LONGBLOB NULL,
  Size       INT NOT NULL DEFAULT 0,
  SubVarName VARCHAR(255) NOT NULL DEFAULT '',
  SubDeviceGuid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_chromdatas_chrom (ChromGuid, MType)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
-- A database made before the column gets it here.
ALTER TABLE tb_chromdatas ADD COLUMN IF NOT EXISTS
  SubDeviceGuid VARCHAR(64) NOT NULL DEFAULT '' AFTER SubVarName;

CREATE TABLE IF NOT EXISTS tb_chromdatasslopecurve (
  ChromGuid  VARCHAR(64) NOT NULL,
  datasslope LONGBLOB NULL,
  datascurve LONGBLOB NULL,
  Size       INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- PeakNo numbers a chromatogram's peaks and ties their feature points to
-- them; riders' feature points carry PeakNo -1.
CREATE TABLE IF NOT EXISTS tb_peaks (
  ChromGuid              VARCHAR(64) NOT NULL,
  PeakNo                 INT NOT NULL,
  RetainTime             DOUBLE NOT NULL DEFAULT 0,
  Height                 DOUBLE NOT NULL DEFAULT 0,
  Width                  DOUBLE NOT NULL DEFAULT 0,
  WidthHalfHeight        DOUBLE NOT NULL DEFAULT 0,
  Area                   DOUBLE NOT NULL DEFAULT 0,
  TheoreticalPlateNumber DOUBLE NOT NULL DEFAULT 0,
  TheoreticalPlateHeight DOUBLE NOT NULL DEFAULT 0,
  EffectivePlateNumber   DOUBLE NOT NULL DEFAULT 0,
  Invalid                INT NOT NULL DEFAULT 0,
  bNew                   INT NOT NULL DEFAULT 0,
  bDel                   INT NOT NULL DEFAULT 0,
  HorzType               INT NOT NULL DEFAULT 0,
  RidingType             INT NOT NULL DEFAULT 0,
  TargetType             INT NOT NULL DEFAULT 0,
  ISTDVol                DOUBLE NOT NULL DEFAULT 0,
  ForceName              VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ChromGuid, PeakNo),
  KEY ix_peaks_time (ChromGuid, RetainTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_peakFPoint (
  ID         INT NOT NULL AUTO_INCREMENT,
  ChromGuid  VARCHAR(64) NOT NULL,
  PeakNo     INT NOT NULL DEFAULT -1,
  RetainTime DOUBLE NOT NULL DEFAULT 0,
  Type       INT NOT NULL DEFAULT 0,
  XIndex     INT NOT NULL DEFAULT 0,
  X          DOUBLE NOT NULL DEFAULT 0,
  Y          DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_peakfpoint_peak (ChromGuid, PeakNo),
  KEY ix_peakfpoint_time (ChromGuid, RetainTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_peakridings (
  ChromGuid        VARCHAR(64) NOT NULL,
  RetainTime       DOUBLE NOT NULL DEFAULT 0,
  bNew             INT NOT NULL DEFAULT 0,
  bDel             INT NOT NULL DEFAULT 0,
  HorzType         INT NOT NULL DEFAULT 0,
  RidingType       INT NOT NULL DEFAULT 0,
  ParentRetainTime DOUBLE NOT NULL DEFAULT 0,
  TargetType       INT NOT NULL DEFAULT 0,
  ISTDVol          DOUBLE NOT NULL DEFAULT 0,
  KEY ix_peakridings_chrom (ChromGuid, RetainTime)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_peakShape (
  ChromGuid VARCHAR(64) NOT NULL,
  ShapeGuid VARCHAR(64) NOT NULL,
  ShapeType INT NOT NULL DEFAULT 0,
  HorzType  INT NOT NULL DEFAULT 0,
  KEY ix_peakshape_chrom (ChromGuid),
  KEY ix_peakshape_guid (ShapeGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_peakShape_peaks (
  ShapeGuid      VARCHAR(64) NOT NULL,
  RetainTime     DOUBLE NOT NULL DEFAULT 0,
  PeakRidingType INT NOT NULL DEFAULT 0,
  KEY ix_peakshape_peaks_guid (ShapeGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_noisedrift (
  ChromGuid       VARCHAR(64) NOT NULL,
  NoiseStartIndex INT NOT NULL DEFAULT 0,
  NoiseEndIndex   INT NOT NULL DEFAULT 0,
  NoiseP2P        DOUBLE NOT NULL DEFAULT 0,
  NoiseAstm       DOUBLE NOT NULL DEFAULT 0,
  NoiseSigma6     DOUBLE NOT NULL DEFAULT 0,
  NoiseName       VARCHAR(16) NOT NULL DEFAULT 'pp',
  DriftStartIndex INT NOT NULL DEFAULT 0,
  DriftEndIndex   INT NOT NULL DEFAULT 0,
  Drift           DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Calibrations: the calibration row, its compounds with their settings,
-- the standard entries with their records, and the unknown-sample results
-- (entries and records per calibration). CompoundGuid keys a compound's
-- rows within its calibration; unknown-sample rows hold it empty.
CREATE TABLE IF NOT EXISTS tb_calibrate (
  ID         INT NOT NULL AUTO_INCREMENT,
  Guid       VARCHAR(64) NOT NULL,
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  BCalculate INT NOT NULL DEFAULT 0,
  CreateTime VARCHAR(64) NOT NULL DEFAULT '',
  BChanged   INT NOT NULL DEFAULT 0,
  ChromGuid  VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  UNIQUE KEY ux_calibrate_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_calibrateCompoundInfo (
  ID            INT NOT NULL AUTO_INCREMENT,
  CalibrateGuid VARCHAR(64) NOT NULL,
  CompoundGuid  VARCHAR(64) NOT NULL,
  Name          VARCHAR(255) NOT NULL DEFAULT '',
  RetainTime    DOUBLE NOT NULL DEFAULT 0,
  Area          DOUBLE NOT NULL DEFAULT 0,
  Height        DOUBLE NOT NULL DEFAULT 0,
  Concents      TEXT NOT NULL,
  ISTDGroupID   INT NOT NULL DEFAULT 1,
  k             DOUBLE NOT NULL DEFAULT 0,
  b             DOUBLE NOT NULL DEFAULT 0,
  r             DOUBLE NOT NULL DEFAULT 0,
  TargetType    INT NOT NULL DEFAULT 0,
  k2            DOUBLE NOT NULL DEFAULT 0,
  k3            DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY ux_calcompound (CalibrateGuid, CompoundGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_calibrateCompoundInfoQuantify (
  CalibrateGuid   VARCHAR(64) NOT NULL,
  CompoundGuid    VARCHAR(64) NOT NULL,
  RetainTime      DOUBLE NOT NULL DEFAULT 0,
  QualitativeType INT NOT NULL DEFAULT 0,
  WindowValue     DOUBLE NOT NULL DEFAULT 5,
  BandValue       DOUBLE NOT NULL DEFAULT 0.01,
  QuantifyType    INT NOT NULL DEFAULT 1,
  ResponseBase    INT NOT NULL DEFAULT 0,
  CarlibrateCount INT NOT NULL DEFAULT 5,
  CurveFitType    INT NOT NULL DEFAULT 0,
  Origin          INT NOT NULL DEFAULT 0,
  WeightMethod    INT NOT NULL DEFAULT 0,
  Unit            VARCHAR(64) NOT NULL DEFAULT 'mg/L',
  BEraseEmpty     INT NOT NULL DEFAULT 0,
  PRIMARY KEY (CalibrateGuid, CompoundGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_calibratechrom (
  ID             INT NOT NULL AUTO_INCREMENT,
  CalibrateGuid  VARCHAR(64) NOT NULL,
  CompoundGuid   VARCHAR(64) NOT NULL DEFAULT '',
  ChromGuid      VARCHAR(64) NOT NULL,
  RetainTime     DOUBLE NOT NULL DEFAULT 0,
  SampleName     VARCHAR(255) NOT NULL DEFAULT '',
  SampleType     INT NOT NULL DEFAULT 0,
  CalibrateLevel INT NOT NULL DEFAULT 0,
  HalfPeakWidth  DOUBLE NOT NULL DEFAULT 0,
  Slope          DOUBLE NOT NULL DEFAULT 0,
  Drift          DOUBLE NOT NULL DEFAULT 0,
  TDBL           DOUBLE NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_calchrom (CalibrateGuid, CompoundGuid, ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_calibratechromUnknow LIKE tb_calibratechrom;

CREATE TABLE IF NOT EXISTS tb_calibratechrompeak (
  ID              INT NOT NULL AUTO_INCREMENT,
  CalibrateGuid   VARCHAR(64) NOT NULL,
  CompoundGuid    VARCHAR(64) NOT NULL DEFAULT '',
  ChromGuid       VARCHAR(64) NOT NULL,
  ChromRetainTime DOUBLE NOT NULL DEFAULT 0,
  RetainTime      DOUBLE NOT NULL DEFAULT 0,
  Name            VARCHAR(255) NOT NULL DEFAULT '',
  Type            INT NOT NULL DEFAULT 0,
  Level           INT NOT NULL DEFAULT 0,
  Area            DOUBLE NOT NULL DEFAULT 0,
  Height          DOUBLE NOT NULL DEFAULT 0,
  X               DOUBLE NOT NULL DEFAULT 0,
  Y               DOUBLE NOT NULL DEFAULT 0,
  XUnit           VARCHAR(64) NOT NULL DEFAULT '',
  YUnit           VARCHAR(64) NOT NULL DEFAULT '',
  ResponseFactor  DOUBLE NOT NULL DEFAULT 0,
  CorrectFactor   DOUBLE NOT NULL DEFAULT 0,
  bCalc           INT NOT NULL DEFAULT 0,
  ResponseBase    INT NOT NULL DEFAULT 0,
  TargetType      INT NOT NULL DEFAULT 0,
  ISTDVol         DOUBLE NOT NULL DEFAULT 0,
  ForceName       VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_calchrompeak (CalibrateGuid, CompoundGuid, ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_calibratechrompeakUnknow LIKE tb_calibratechrompeak;

-- System-suitability tests: the test row, its chromatograms with the
-- calibration each is evaluated with, and one result row per compound.
CREATE TABLE IF NOT EXISTS tb_SST (
  ID         INT NOT NULL AUTO_INCREMENT,
  Guid       VARCHAR(64) NOT NULL,
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  CreateTime VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  UNIQUE KEY ux_sst_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_SSTchroms (
  SSTGuid       VARCHAR(64) NOT NULL,
  ChromGuid     VARCHAR(64) NOT NULL,
  CalibrateGuid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (SSTGuid, ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_SSTresult (
  ID            INT NOT NULL AUTO_INCREMENT,
  SSTGuid       VARCHAR(64) NOT NULL,
  CompoundName  VARCHAR(255) NOT NULL DEFAULT '',
  ChromGuids    TEXT NOT NULL,
  AvgRetainTime DOUBLE NOT NULL DEFAULT 0,
  RSDRetainTime DOUBLE NOT NULL DEFAULT 0,
  AvgArea       DOUBLE NOT NULL DEFAULT 0,
  RSDArea       DOUBLE NOT NULL DEFAULT 0,
  AvgHeight     DOUBLE NOT NULL DEFAULT 0,
  RSDHeight     DOUBLE NOT NULL DEFAULT 0,
  AvgConcent    DOUBLE NOT NULL DEFAULT 0,
  RSDConcent    DOUBLE NOT NULL DEFAULT 0,
  IsCalc        INT NOT NULL DEFAULT 1,
  PRIMARY KEY (ID),
  KEY ix_sstresult (SSTGuid, CompoundName)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- instruments and run control
-- Instruments with their devices (modules), the sub-devices of devices,
-- proxies and shared sources (one table), the proxies an instrument holds,
-- its analysis methods and the start-command lists of instruments and
-- columns.
CREATE TABLE IF NOT EXISTS tb_Instrument (
  ID   INT NOT NULL AUTO_INCREMENT,
  Guid CHAR(36) NOT NULL DEFAULT '',
  Name VARCHAR(255) NOT NULL DEFAULT '',
  bDel INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY ix_instrument_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_Device (
  ID             INT NOT NULL AUTO_INCREMENT,
  InstrumentGuid CHAR(36) NOT NULL DEFAULT '',
  Guid           CHAR(36) NOT NULL DEFAULT '',
  ModuleGuid     CHAR(36) NOT NULL DEFAULT '',
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  Type           INT NOT NULL DEFAULT 0,
  ConnType       INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_device_instrument (InstrumentGuid, Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_SubDevice (
  ID         INT NOT NULL AUTO_INCREMENT,
  Guid       CHAR(36) NOT NULL DEFAULT '',
  ModuleGuid CHAR(36) NOT NULL DEFAULT '',
  DeviceGuid CHAR(36) NOT NULL DEFAULT '',
  Type       INT NOT NULL DEFAULT 0,
  Name       VARCHAR(255) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_subdevice_device (DeviceGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_deviceproxy (
  ID             INT NOT NULL AUTO_INCREMENT,
  InstrumentGuid CHAR(36) NOT NULL DEFAULT '',
  SourceGuid     CHAR(36) NOT NULL DEFAULT '',
  ModuleGuid     CHAR(36) NOT NULL DEFAULT '',
  Guid           CHAR(36) NOT NULL DEFAULT '',
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  Proxy          INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_deviceproxy_instrument (InstrumentGuid, Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_AnalyseMed (
  ID             INT NOT NULL AUTO_INCREMENT,
  Guid           CHAR(36) NOT NULL DEFAULT '',
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  InstrumentGuid CHAR(36) NOT NULL DEFAULT '',
  ColumnParam    TEXT NULL,
  MobilePhase    TEXT NULL,
  bDel           INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_analysemed_guid (Guid),
  KEY ix_analysemed_instrument (InstrumentGuid, bDel)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_deviceautostart (
  deviceguid    CHAR(36) NOT NULL DEFAULT '',
  `Index`       INT NOT NULL DEFAULT 0,
  Module        VARCHAR(255) NOT NULL DEFAULT '',
  SubDeviceType INT NOT NULL DEFAULT 0,
  Param         VARCHAR(255) NOT NULL DEFAULT '',
  Value         TEXT NULL,
  KEY ix_deviceautostart_device (deviceguid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_colautostart (
  ColNo         VARCHAR(64) NOT NULL DEFAULT '',
  `Index`       INT NOT NULL DEFAULT 0,
  Module        VARCHAR(255) NOT NULL DEFAULT '',
  SubDeviceType INT NOT NULL DEFAULT 0,
  Param         VARCHAR(255) NOT NULL DEFAULT '',
  Value         TEXT NULL,
  KEY ix_colautostart_col (ColNo)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- projects, sequences and tasks ------------------------------------------

-- tb_Instrument (the project load skips sequences of deleted instruments)
-- is defined with the instruments above.

CREATE TABLE IF NOT EXISTS tb_ProjectNew (
  ID   INT NOT NULL AUTO_INCREMENT,
  Guid VARCHAR(64) NOT NULL,
  Name VARCHAR(255) NOT NULL DEFAULT '',
  bDel INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  UNIQUE KEY ux_project_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_projectusers (
  porjectGuid VARCHAR(64) NOT NULL,
  userGuid    VARCHAR(64) NOT NULL,
  UNIQUE KEY ux_projectusers (porjectGuid, userGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_Seq (
  ID             INT NOT NULL AUTO_INCREMENT,
  Guid           VARCHAR(64) NULL,
  ProjectGuid    VARCHAR(64) NOT NULL DEFAULT '',
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  bDel           INT NOT NULL DEFAULT 0,
  Mode           INT NOT NULL DEFAULT 0,
  ShutDown       INT NOT NULL DEFAULT 0,
  InstrumentGuid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  UNIQUE KEY ux_seq_guid (Guid),
  KEY ix_seq_project (ProjectGuid, bDel)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- One row per sequence: ProjectGuid holds the sequence's GUID.
CREATE TABLE IF NOT EXISTS tb_projecttemplate (
  ProjectGuid       VARCHAR(64) NOT NULL,
  ChromMedGuid      VARCHAR(64) NOT NULL DEFAULT '',
  CalibrateGuid     VARCHAR(64) NOT NULL DEFAULT '',
  PrintTemplateGuid VARCHAR(64) NOT NULL DEFAULT '',
  IntegralGuid      VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ProjectGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_instrument_filter (
  ID             INT NOT NULL AUTO_INCREMENT,
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  InstrumentGuid VARCHAR(64) NOT NULL DEFAULT '',
  ProjectGuid    VARCHAR(64) NOT NULL DEFAULT '',
  ParentID       INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_instrument_filter (InstrumentGuid, ProjectGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_seq_filter (
  SeqGuid  VARCHAR(64) NOT NULL,
  FilterID INT NOT NULL DEFAULT 0,
  PRIMARY KEY (SeqGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_Task (
  ID                INT NOT NULL AUTO_INCREMENT,
  Guid              VARCHAR(64) NOT NULL,
  SeqGuid           VARCHAR(64) NOT NULL DEFAULT '',
  bCheck            INT NOT NULL DEFAULT 1,
  SampleID          VARCHAR(255) NOT NULL DEFAULT '',
  Name              VARCHAR(255) NOT NULL DEFAULT '',
  LoopCount         INT NOT NULL DEFAULT 1,
  InjectVol         INT NOT NULL DEFAULT 25,
  InjectTime        INT NOT NULL DEFAULT 10,
  VialNum           INT NOT NULL DEFAULT 1,
  SampleType        INT NOT NULL DEFAULT 0,
  MedGuid           VARCHAR(64) NOT NULL DEFAULT '',
  MedName           VARCHAR(255) NOT NULL DEFAULT '',
  ChromName         VARCHAR(255) NOT NULL DEFAULT '',
  ChromPath         VARCHAR(1024) NOT NULL DEFAULT '',
  State             INT NOT NULL DEFAULT 0,
  CurIndex          INT NOT NULL DEFAULT 1,
  bDel              INT NOT NULL DEFAULT 0,
  SortIndex         INT NOT NULL DEFAULT 0,
  Massic            DOUBLE NOT NULL DEFAULT 1,
  Dilute            DOUBLE NOT NULL DEFAULT 1,
  MateVol           DOUBLE NOT NULL DEFAULT 1,
  IntegralGuid      VARCHAR(64) NOT NULL DEFAULT '',
  CalibrateGuid     VARCHAR(64) NOT NULL DEFAULT '',
  PrintTemplateGuid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  UNIQUE KEY ux_task_guid (Guid),
  KEY ix_task_seq (SeqGuid, bDel, SortIndex)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_taskmedmain (
  Guid           VARCHAR(64) NOT NULL,
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  InstrumentGuid VARCHAR(64) NOT NULL DEFAULT '',
  TaskGuid       VARCHAR(64) NOT NULL,
  ColumnParam    TEXT NULL,
  MobilePhase    TEXT NULL,
  KEY ix_taskmedmain_task (TaskGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_taskMed (
  AnalyseGuid      VARCHAR(64) NOT NULL,
  VarName          VARCHAR(255) NOT NULL DEFAULT '',
  Value            TEXT NULL,
  ModuleGuid       VARCHAR(64) NOT NULL DEFAULT '',
  Type             INT NOT NULL DEFAULT 0,
  ModuleDeviceGuid VARCHAR(64) NOT NULL DEFAULT '',
  TaskGuid         VARCHAR(64) NOT NULL,
  KEY ix_taskmed_task (TaskGuid, AnalyseGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_TaskMedUserProg (
  TaskGuid    VARCHAR(64) NOT NULL,
  AnalyseGuid VARCHAR(64) NOT NULL,
  ModuleGuid  VARCHAR(64) NOT NULL DEFAULT '',
  Module      VARCHAR(255) NOT NULL DEFAULT '',
  VarName     VARCHAR(255) NOT NULL DEFAULT '',
  Value       TEXT NULL,
  `Index`     INT NOT NULL DEFAULT 0,
  KEY ix_taskmeduserprog_task (TaskGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Staging tables of the sequence archive: the export fills them in the
-- working database from one sequence, the archive file carries them, and
-- the import loads them into the archive database's own copies.
CREATE TABLE IF NOT EXISTS tb_export_seq LIKE tb_Seq;
CREATE TABLE IF NOT EXISTS tb_export_projecttemplate LIKE tb_projecttemplate;
CREATE TABLE IF NOT EXISTS tb_export_task LIKE tb_Task;
CREATE TABLE IF NOT EXISTS tb_export_taskmedmain LIKE tb_taskmedmain;
CREATE TABLE IF NOT EXISTS tb_export_taskmed LIKE tb_taskMed;
CREATE TABLE IF NOT EXISTS tb_export_taskmeduserprog LIKE tb_TaskMedUserProg;
CREATE TABLE IF NOT EXISTS tb_export_chromatogram LIKE tb_chromatogram;
CREATE TABLE IF NOT EXISTS tb_export_chromatogramext LIKE tb_chromatogramext;
CREATE TABLE IF NOT EXISTS tb_export_chromdatas LIKE tb_chromdatas;
ALTER TABLE tb_export_chromdatas ADD COLUMN IF NOT EXISTS
  SubDeviceGuid VARCHAR(64) NOT NULL DEFAULT '' AFTER SubVarName;
CREATE TABLE IF NOT EXISTS tb_export_chromdatasslopecurve LIKE tb_chromdatasslopecurve;
CREATE TABLE IF NOT EXISTS tb_export_peaks LIKE tb_peaks;
CREATE TABLE IF NOT EXISTS tb_export_peakfpoint LIKE tb_peakFPoint;
CREATE TABLE IF NOT EXISTS tb_export_peakridings LIKE tb_peakridings;
CREATE TABLE IF NOT EXISTS tb_export_peakshape LIKE tb_peakShape;
CREATE TABLE IF NOT EXISTS tb_export_peakshape_peaks LIKE tb_peakShape_peaks;
CREATE TABLE IF NOT EXISTS tb_export_noisedrift LIKE tb_noisedrift;

-- Manual integration operations: the operations in force, the log of every
-- step, and the peak shapes each operation replaced (OldOrNew 0) and built
-- (1). ID keeps the operations in the order they were stored.
CREATE TABLE IF NOT EXISTS tb_ChromOp (
  ID           BIGINT NOT NULL AUTO_INCREMENT,
  ChromGuid    VARCHAR(64) NOT NULL,
  Guid         VARCHAR(64) NOT NULL,
  OpName       VARCHAR(255) NOT NULL DEFAULT '',
  OpType       INT NOT NULL DEFAULT 0,
  StartOpX     DOUBLE NOT NULL DEFAULT 0,
  StartOpY     DOUBLE NOT NULL DEFAULT 0,
  StartOpIndex INT NOT NULL DEFAULT 0,
  EndOpX       DOUBLE NOT NULL DEFAULT 0,
  EndOpY       DOUBLE NOT NULL DEFAULT 0,
  EndOpIndex   INT NOT NULL DEFAULT 0,
  bValid       INT NOT NULL DEFAULT 1,
  OpTime       VARCHAR(50) NOT NULL DEFAULT '',
  DoFlag       INT NOT NULL DEFAULT 1,
  PRIMARY KEY (ID),
  KEY ix_chromop_chrom (ChromGuid),
  KEY ix_chromop_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_ChromOp_Log (
  ID           BIGINT NOT NULL AUTO_INCREMENT,
  ChromGuid    VARCHAR(64) NOT NULL,
  Guid         VARCHAR(64) NOT NULL,
  OpName       VARCHAR(255) NOT NULL DEFAULT '',
  OpType       INT NOT NULL DEFAULT 0,
  StartOpX     DOUBLE NOT NULL DEFAULT 0,
  StartOpY     DOUBLE NOT NULL DEFAULT 0,
  StartOpIndex INT NOT NULL DEFAULT 0,
  EndOpX       DOUBLE NOT NULL DEFAULT 0,
  EndOpY       DOUBLE NOT NULL DEFAULT 0,
  EndOpIndex   INT NOT NULL DEFAULT 0,
  bValid       INT NOT NULL DEFAULT 1,
  OpTime       VARCHAR(50) NOT NULL DEFAULT '',
  DoFlag       INT NOT NULL DEFAULT 1,
  PRIMARY KEY (ID),
  KEY ix_chromoplog_chrom (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chromopshape (
  ChromOpGuid VARCHAR(64) NOT NULL,
  ShapeGuid   VARCHAR(64) NOT NULL,
  ShapeType   INT NOT NULL DEFAULT 0,
  HorzType    INT NOT NULL DEFAULT 0,
  OldOrNew    INT NOT NULL DEFAULT 0,
  KEY ix_chromopshape_op (ChromOpGuid),
  KEY ix_chromopshape_shape (ShapeGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chromopshapepeak (
  ShapeGuid  VARCHAR(64) NOT NULL,
  RetainTime DOUBLE NOT NULL DEFAULT 0,
  bNew       INT NOT NULL DEFAULT 0,
  bDel       INT NOT NULL DEFAULT 0,
  HorzType   INT NOT NULL DEFAULT 0,
  RidingType INT NOT NULL DEFAULT 0,
  StartX     DOUBLE NOT NULL DEFAULT 0,
  StartY     DOUBLE NOT NULL DEFAULT 0,
  StartIndex INT NOT NULL DEFAULT 0,
  TopX       DOUBLE NOT NULL DEFAULT 0,
  TopY       DOUBLE NOT NULL DEFAULT 0,
  TopIndex   INT NOT NULL DEFAULT 0,
  EndX       DOUBLE NOT NULL DEFAULT 0,
  EndY       DOUBLE NOT NULL DEFAULT 0,
  EndIndex   INT NOT NULL DEFAULT 0,
  EndPType   INT NOT NULL DEFAULT 0,
  KEY ix_chromopshapepeak_shape (ShapeGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Print templates: the template, its page header and its company and footer
-- lines (Type 0 company, 1 footer).
CREATE TABLE IF NOT EXISTS tb_printtemplate (
  Guid           VARCHAR(64) NOT NULL,
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  TemplateType   INT NOT NULL DEFAULT 0,
  Method         INT NOT NULL DEFAULT 0,
  Chrom          INT NOT NULL DEFAULT 0,
  Result         INT NOT NULL DEFAULT 0,
  Summary        INT NOT NULL DEFAULT 0,
  SST            INT NOT NULL DEFAULT 0,
  Calibrate      INT NOT NULL DEFAULT 0,
  CreateTime     VARCHAR(32) NOT NULL DEFAULT '',
  LastModifyTime VARCHAR(32) NOT NULL DEFAULT '',
  PRIMARY KEY (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_printtemplateheader (
  TemplateGuid  VARCHAR(64) NOT NULL,
  bPrint        INT NOT NULL DEFAULT 1,
  bUseChromName INT NOT NULL DEFAULT 1,
  Text          VARCHAR(1024) NOT NULL DEFAULT '',
  bCorp         INT NOT NULL DEFAULT 1,
  bGrid         INT NOT NULL DEFAULT 0,
  bPrintFooter  INT NOT NULL DEFAULT 1,
  FooterMode    INT NOT NULL DEFAULT 0,
  Reserved      VARCHAR(255) NOT NULL DEFAULT '',
  bTime         INT NOT NULL DEFAULT 0,
  PRIMARY KEY (TemplateGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_printtemplatecorpinfo (
  TemplateGuid VARCHAR(64) NOT NULL,
  CorpInfo     VARCHAR(1024) NOT NULL DEFAULT '',
  FaceName     VARCHAR(64),
  Height       INT,
  Weight       INT,
  ChartSet     INT,
  `index`      INT NOT NULL DEFAULT 0,
  Type         INT NOT NULL DEFAULT 0,
  KEY ix_printtemplatecorpinfo_guid (TemplateGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

-- Integration methods: the library of named methods with their timed
-- operations, and the method each chromatogram was integrated with.
CREATE TABLE IF NOT EXISTS tb_integralinfo (
  ID                INT NOT NULL AUTO_INCREMENT,
  Guid              VARCHAR(64) NOT NULL,
  Name              VARCHAR(255) NOT NULL DEFAULT '',
  Width             DOUBLE NOT NULL DEFAULT 0,
  Slope             DOUBLE NOT NULL DEFAULT 0,
  Drift             DOUBLE NOT NULL DEFAULT 0,
  TDBL              DOUBLE NOT NULL DEFAULT 0,
  MinHeight         DOUBLE NOT NULL DEFAULT 0,
  MinArea           DOUBLE NOT NULL DEFAULT 0,
  RisingTrend       INT NOT NULL DEFAULT 3,
  baselinechromguid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  KEY ix_integralinfo_guid (Guid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_integralop (
  ID           INT NOT NULL AUTO_INCREMENT,
  IntegralGuid VARCHAR(64) NOT NULL,
  Guid         VARCHAR(64) NOT NULL DEFAULT '',
  Name         VARCHAR(255) NOT NULL DEFAULT '',
  OpType       INT NOT NULL DEFAULT 0,
  StartOpX     DOUBLE NOT NULL DEFAULT 0,
  StartOpY     DOUBLE NOT NULL DEFAULT 0,
  StartOpIndex INT NOT NULL DEFAULT 0,
  EndOpX       DOUBLE NOT NULL DEFAULT 0,
  EndOpY       DOUBLE NOT NULL DEFAULT 0,
  EndOpIndex   INT NOT NULL DEFAULT 0,
  Value        DOUBLE NOT NULL DEFAULT 0,
  ChromGuid    VARCHAR(64) NOT NULL DEFAULT '',
  SortIndex    INT NOT NULL DEFAULT 0,
  PRIMARY KEY (ID),
  KEY ix_integralop (IntegralGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chromintegralNew (
  ID                INT NOT NULL AUTO_INCREMENT,
  ChromGuid         VARCHAR(64) NOT NULL,
  Guid              VARCHAR(64) NOT NULL DEFAULT '',
  Name              VARCHAR(255) NOT NULL DEFAULT '',
  Width             DOUBLE NOT NULL DEFAULT 0,
  Slope             DOUBLE NOT NULL DEFAULT 0,
  Drift             DOUBLE NOT NULL DEFAULT 0,
  TDBL              DOUBLE NOT NULL DEFAULT 0,
  MinHeight         DOUBLE NOT NULL DEFAULT 0,
  MinArea           DOUBLE NOT NULL DEFAULT 0,
  RisingTrend       INT NOT NULL DEFAULT 3,
  baselinechromguid VARCHAR(64) NOT NULL DEFAULT '',
  PRIMARY KEY (ID),
  UNIQUE KEY ux_chromintegral (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chromintegralop LIKE tb_integralop;

-- A chromatogram's own copy of the analysis method it was run with.
CREATE TABLE IF NOT EXISTS tb_chrommedmain (
  Guid           VARCHAR(64) NOT NULL,
  Name           VARCHAR(255) NOT NULL DEFAULT '',
  InstrumentGuid VARCHAR(64) NOT NULL DEFAULT '',
  ChromGuid      VARCHAR(64) NOT NULL,
  ColumnParam    TEXT NULL,
  MobilePhase    TEXT NULL,
  KEY ix_chrommedmain_chrom (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_chrommed (
  AnalyseGuid      VARCHAR(64) NOT NULL,
  VarName          VARCHAR(255) NOT NULL DEFAULT '',
  Value            TEXT NULL,
  ModuleGuid       VARCHAR(64) NOT NULL DEFAULT '',
  Type             INT NOT NULL DEFAULT 0,
  ModuleDeviceGuid VARCHAR(64) NOT NULL DEFAULT '',
  ChromGuid        VARCHAR(64) NOT NULL,
  KEY ix_chrommed_chrom (ChromGuid, AnalyseGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;

CREATE TABLE IF NOT EXISTS tb_ChromMedUserProg (
  ChromGuid   VARCHAR(64) NOT NULL,
  AnalyseGuid VARCHAR(64) NOT NULL,
  ModuleGuid  VARCHAR(64) NOT NULL DEFAULT '',
  Module      VARCHAR(255) NOT NULL DEFAULT '',
  VarName     VARCHAR(255) NOT NULL DEFAULT '',
  Value       TEXT NULL,
  `Index`     INT NOT NULL DEFAULT 0,
  KEY ix_chrommeduserprog_chrom (ChromGuid)
) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;
