-- Orvel stored procedures (MariaDB 10.11). Loaded after schema.sql with the
-- mariadb client, so DELIMITER works. Each part keeps a section of its own.

-- database access
DROP PROCEDURE IF EXISTS dbprobe_count;
DELIMITER //
-- Rows of tb_dbprobe whose name starts with the given text.
CREATE PROCEDURE dbprobe_count(IN prefix VARCHAR(255))
BEGIN
  SELECT COUNT(*) AS Count FROM tb_dbprobe WHERE Name LIKE CONCAT(prefix, '%');
END //
DELIMITER ;

-- sequence archive export and import
-- The staging tables tb_export_* (schema.sql) hold one sequence with its
-- tasks, task method copies, chromatograms, raw data and peaks.
DROP PROCEDURE IF EXISTS droptaskexport;
DROP PROCEDURE IF EXISTS droptaskimport;
DROP PROCEDURE IF EXISTS taskexport;
DROP PROCEDURE IF EXISTS clearSeqImport;
DROP PROCEDURE IF EXISTS SeqImport;
DROP PROCEDURE IF EXISTS SeqImportReplace;
DROP PROCEDURE IF EXISTS seqImportOrphans;
DROP PROCEDURE IF EXISTS seqImportDelete;
DROP PROCEDURE IF EXISTS seqImportInsert;
DELIMITER //
-- Empties the staging tables.
CREATE PROCEDURE droptaskexport()
BEGIN
  DELETE FROM tb_export_seq;
  DELETE FROM tb_export_projecttemplate;
  DELETE FROM tb_export_task;
  DELETE FROM tb_export_taskmedmain;
  DELETE FROM tb_export_taskmed;
  DELETE FROM tb_export_taskmeduserprog;
  DELETE FROM tb_export_chromatogram;
  DELETE FROM tb_export_chromatogramext;
  DELETE FROM tb_export_chromdatas;
  DELETE FROM tb_export_chromdatasslopecurve;
  DELETE FROM tb_export_peaks;
  DELETE FROM tb_export_peakfpoint;
  DELETE FROM tb_export_peakridings;
  DELETE FROM tb_export_peakshape;
  DELETE FROM tb_export_peakshape_peaks;
  DELETE FROM tb_export_noisedrift;
END //

-- The archive's name for the same.
CREATE PROCEDURE droptaskimport()
BEGIN
  CALL droptaskexport();
END //

-- Stages one sequence of the working database; an unknown sequence is an
-- error. (The parameter's name differs from every column's: names are
-- compared without regard to case.)
CREATE PROCEDURE taskexport(IN p_seqGuid VARCHAR(64))
BEGIN
  CALL droptaskexport();
  INSERT INTO tb_export_seq SELECT * FROM tb_Seq WHERE Guid = p_seqGuid AND bDel = 0;
  IF (SELECT COUNT(*) FROM tb_export_seq) = 0 THEN
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'taskexport: no such sequence';
  END IF;
  INSERT INTO tb_export_projecttemplate SELECT * FROM tb_projecttemplate WHERE ProjectGuid = p_seqGuid;
  INSERT INTO tb_export_task SELECT * FROM tb_Task WHERE SeqGuid = p_seqGuid AND bDel = 0;
  INSERT INTO tb_export_taskmedmain SELECT * FROM tb_taskmedmain
    WHERE TaskGuid IN (SELECT Guid FROM tb_export_task);
  INSERT INTO tb_export_taskmed SELECT * FROM tb_taskMed
    WHERE TaskGuid IN (SELECT Guid FROM tb_export_task);
  INSERT INTO tb_export_taskmeduserprog SELECT * FROM tb_TaskMedUserProg
    WHERE TaskGuid IN (SELECT Guid FROM tb_export_task);
  INSERT INTO tb_export_chromatogram SELECT * FROM tb_chromatogram WHERE SeqGuid = p_seqGuid;
  INSERT INTO tb_export_chromatogramext SELECT * FROM tb_chromatogramext
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_chromdatas SELECT * FROM tb_chromdatas
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_chromdatasslopecurve SELECT * FROM tb_chromdatasslopecurve
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_peaks SELECT * FROM tb_peaks
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_peakfpoint SELECT * FROM tb_peakFPoint
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_peakridings SELECT * FROM tb_peakridings
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_peakshape SELECT * FROM tb_peakShape
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
  INSERT INTO tb_export_peakshape_peaks SELECT * FROM tb_peakShape_peaks
    WHERE ShapeGuid IN (SELECT ShapeGuid FROM tb_export_peakshape);
  INSERT INTO tb_export_noisedrift SELECT * FROM tb_noisedrift
    WHERE ChromGuid IN (SELECT Guid FROM tb_export_chromatogram);
END //

-- Refuses staged rows that name a sequence, task, chromatogram or peak
-- shape the archive file does not hold: they would be stored as orphans.
CREATE PROCEDURE seqImportOrphans()
BEGIN
  DECLARE v_table VARCHAR(64) DEFAULT NULL;
  DECLARE v_message VARCHAR(255);
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_projecttemplate x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_seq y WHERE y.Guid = x.ProjectGuid)) THEN
    SET v_table = 'tb_export_projecttemplate';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_task x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_seq y WHERE y.Guid = x.SeqGuid)) THEN
    SET v_table = 'tb_export_task';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_taskmedmain x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_task y WHERE y.Guid = x.TaskGuid)) THEN
    SET v_table = 'tb_export_taskmedmain';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_taskmed x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_task y WHERE y.Guid = x.TaskGuid)) THEN
    SET v_table = 'tb_export_taskmed';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_taskmeduserprog x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_task y WHERE y.Guid = x.TaskGuid)) THEN
    SET v_table = 'tb_export_taskmeduserprog';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_chromatogram x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_seq y WHERE y.Guid = x.SeqGuid)) THEN
    SET v_table = 'tb_export_chromatogram';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_chromatogramext x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_chromatogramext';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_chromdatas x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_chromdatas';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_chromdatasslopecurve x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_chromdatasslopecurve';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_peaks x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_peaks';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_peakfpoint x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_peakfpoint';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_peakridings x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_peakridings';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_peakshape x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_peakshape';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_noisedrift x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_chromatogram y WHERE y.Guid = x.ChromGuid)) THEN
    SET v_table = 'tb_export_noisedrift';
  END IF;
  IF v_table IS NULL AND EXISTS (SELECT 1 FROM tb_export_peakshape_peaks x WHERE NOT EXISTS
      (SELECT 1 FROM tb_export_peakshape y WHERE y.ShapeGuid = x.ShapeGuid)) THEN
    SET v_table = 'tb_export_peakshape_peaks';
  END IF;
  IF v_table IS NOT NULL THEN
    SET v_message = CONCAT('SeqImport: rows of ', v_table, ' name a sequence or chromatogram the archive does not hold');
    SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = v_message;
  END IF;
END //

-- Deletes the archive's copy of the staged sequences; the caller holds the
-- transaction.
CREATE PROCEDURE seqImportDelete()
BEGIN
  DELETE FROM tb_peakShape_peaks WHERE ShapeGuid IN (SELECT s.ShapeGuid FROM tb_peakShape s
    JOIN tb_chromatogram c ON c.Guid = s.ChromGuid JOIN tb_export_seq e ON e.Guid = c.SeqGuid);
  DELETE s FROM tb_peakShape s JOIN tb_chromatogram c ON c.Guid = s.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_chromatogramext d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_chromdatas d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_chromdatasslopecurve d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_peaks d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_peakFPoint d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_peakridings d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE d FROM tb_noisedrift d JOIN tb_chromatogram c ON c.Guid = d.ChromGuid
    JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE c FROM tb_chromatogram c JOIN tb_export_seq e ON e.Guid = c.SeqGuid;
  DELETE m FROM tb_taskmedmain m JOIN tb_Task t ON t.Guid = m.TaskGuid
    JOIN tb_export_seq e ON e.Guid = t.SeqGuid;
  DELETE m FROM tb_taskMed m JOIN tb_Task t ON t.Guid = m.TaskGuid
    JOIN tb_export_seq e ON e.Guid = t.SeqGuid;
  DELETE m FROM tb_TaskMedUserProg m JOIN tb_Task t ON t.Guid = m.TaskGuid
    JOIN tb_export_seq e ON e.Guid = t.SeqGuid;
  DELETE t FROM tb_Task t JOIN tb_export_seq e ON e.Guid = t.SeqGuid;
  DELETE p FROM tb_projecttemplate p JOIN tb_export_seq e ON e.Guid = p.ProjectGuid;
  DELETE q FROM tb_Seq q JOIN tb_export_seq e ON e.Guid = q.Guid;
END //

-- Inserts the staged rows into the archive tables; the caller holds the
-- transaction. Row ids are the archive's own; series keep their stored
-- order.
CREATE PROCEDURE seqImportInsert()
BEGIN
  INSERT INTO tb_Seq(Guid, ProjectGuid, Name, bDel, Mode, ShutDown, InstrumentGuid)
    SELECT Guid, ProjectGuid, Name, bDel, Mode, ShutDown, InstrumentGuid FROM tb_export_seq ORDER BY ID;
  INSERT INTO tb_projecttemplate SELECT * FROM tb_export_projecttemplate;
  INSERT INTO tb_Task(Guid, SeqGuid, bCheck, SampleID, Name, LoopCount, InjectVol, InjectTime,
      VialNum, SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, bDel,
      SortIndex, Massic, Dilute, MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid)
    SELECT Guid, SeqGuid, bCheck, SampleID, Name, LoopCount, InjectVol, InjectTime,
      VialNum, SampleType, MedGuid, MedName, ChromName, ChromPath, State, CurIndex, bDel,
      SortIndex, Massic, Dilute, MateVol, IntegralGuid, CalibrateGuid, PrintTemplateGuid
    FROM tb_export_task ORDER BY ID;
  INSERT INTO tb_taskmedmain SELECT * FROM tb_export_taskmedmain;
  INSERT INTO tb_taskMed SELECT * FROM tb_export_taskmed;
  INSERT INTO tb_TaskMedUserProg SELECT * FROM tb_export_taskmeduserprog;
  INSERT INTO tb_chromatogram SELECT * FROM tb_export_chromatogram;
  INSERT INTO tb_chromatogramext SELECT * FROM tb_export_chromatogramext;
  INSERT INTO tb_chromdatas(ChromGuid, VarType, MType, VarName, datas, Size, SubVarName,
      SubDeviceGuid)
    SELECT ChromGuid, VarType, MType, VarName, datas, Size, SubVarName, SubDeviceGuid
    FROM tb_export_chromdatas ORDER BY ID;
  INSERT INTO tb_chromdatasslopecurve SELECT * FROM tb_export_chromdatasslopecurve;
  INSERT INTO tb_peaks SELECT * FROM tb_export_peaks;
  INSERT INTO tb_peakFPoint(ChromGuid, PeakNo, RetainTime, Type, XIndex, X, Y)
    SELECT ChromGuid, PeakNo, RetainTime, Type, XIndex, X, Y FROM tb_export_peakfpoint ORDER BY ID;
  INSERT INTO tb_peakridings SELECT * FROM tb_export_peakridings;
  INSERT INTO tb_peakShape SELECT * FROM tb_export_peakshape;
  INSERT INTO tb_peakShape_peaks SELECT * FROM tb_export_peakshape_peaks;
  INSERT INTO tb_noisedrift SELECT * FROM tb_export_noisedrift;
END //

-- Removes the archive's copy of the staged sequences, all or nothing.
CREATE PROCEDURE clearSeqImport()
BEGIN
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN ROLLBACK; RESIGNAL; END;
  START TRANSACTION;
  CALL seqImportDelete();
  COMMIT;
END //

-- Moves the staged sequences into the archive tables, all or nothing.
CREATE PROCEDURE SeqImport()
BEGIN
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN ROLLBACK; RESIGNAL; END;
  START TRANSACTION;
  CALL seqImportOrphans();
  CALL seqImportInsert();
  COMMIT;
END //

-- Replaces the archive's copy of the staged sequences by them in one
-- transaction: a replacement that fails leaves the archived copy whole.
CREATE PROCEDURE SeqImportReplace()
BEGIN
  DECLARE EXIT HANDLER FOR SQLEXCEPTION BEGIN ROLLBACK; RESIGNAL; END;
  START TRANSACTION;
  CALL seqImportOrphans();
  CALL seqImportDelete();
  CALL seqImportInsert();
  COMMIT;
END //
DELIMITER ;
