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
