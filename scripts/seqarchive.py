"""The sequence archive file and the staging tables, shared by seq-export
and seq-import.

The file is a JSON document: {"format": "orvel-seq-archive", "version": 1,
"tables": {table: {"columns": [...], "rows": [[...], ...]}}}. Binary values
are {"b64": ...}, times {"t": "YYYY-MM-DD HH:MM:SS"}, reals exact.
"""
import base64
import configparser
import datetime
import decimal
import json
import os
import tempfile

import pymysql

FORMAT = "orvel-seq-archive"
VERSION = 1

# The staging tables, in the order they are written and loaded.
TABLES = (
    "tb_export_seq",
    "tb_export_projecttemplate",
    "tb_export_task",
    "tb_export_taskmedmain",
    "tb_export_taskmed",
    "tb_export_taskmeduserprog",
    "tb_export_chromatogram",
    "tb_export_chromatogramext",
    "tb_export_chromdatas",
    "tb_export_chromdatasslopecurve",
    "tb_export_peaks",
    "tb_export_peakfpoint",
    "tb_export_peakridings",
    "tb_export_peakshape",
    "tb_export_peakshape_peaks",
    "tb_export_noisedrift",
)

MAIN_DEFAULTS = {"host": "127.0.0.1", "dbname": "ZrDBPool", "name": "root", "port": "3306"}
# The archive database's settings never fall back to those of [db].
IMPORT_DEFAULTS = MAIN_DEFAULTS


class ArchiveError(Exception):
    pass


def ini_path():
    folder = os.environ.get("ORVEL_APP_DIR") or os.getcwd()
    return os.path.join(folder, "db.ini")


def connect(section, defaults):
    path = ini_path()
    parser = configparser.ConfigParser(interpolation=None)
    if not parser.read(path, encoding="utf-8"):
        raise ArchiveError("cannot read %s" % path)
    values = dict(defaults)
    if parser.has_section(section):
        values.update({k: v for k, v in parser.items(section)})
    if "pwd" not in values:
        raise ArchiveError("no password in section [%s] of %s" % (section, path))
    try:
        return pymysql.connect(host=values["host"], port=int(values["port"]), user=values["name"],
                               password=values["pwd"], database=values["dbname"],
                               charset="utf8mb4", autocommit=False)
    except pymysql.MySQLError as error:
        raise ArchiveError("cannot connect to [%s]: %s" % (section, error))


def _encode(value):
    if isinstance(value, (bytes, bytearray)):
        return {"b64": base64.b64encode(bytes(value)).decode("ascii")}
    if isinstance(value, datetime.datetime):
        return {"t": value.strftime("%Y-%m-%d %H:%M:%S")}
    if isinstance(value, decimal.Decimal):
        return float(value)
    return value


def _decode(value):
    if isinstance(value, dict):
        if set(value) == {"b64"}:
            return base64.b64decode(value["b64"], validate=True)
        if set(value) == {"t"}:
            return datetime.datetime.strptime(value["t"], "%Y-%m-%d %H:%M:%S")
        raise ArchiveError("unknown value %r" % sorted(value))
    if isinstance(value, list):
        raise ArchiveError("a list is no column value")
    return value


def read_staging(conn):
    tables = {}
    with conn.cursor() as cursor:
        for table in TABLES:
            cursor.execute("SELECT * FROM `%s`" % table)
            columns = [d[0] for d in cursor.description]
            rows = [[_encode(v) for v in row] for row in cursor.fetchall()]
            tables[table] = {"columns": columns, "rows": rows}
    return {"format": FORMAT, "version": VERSION, "tables": tables}


def write_file(path, document):
    folder = os.path.dirname(os.path.abspath(path))
    fd, temp = tempfile.mkstemp(prefix=".seq-", dir=folder)
    try:
        with os.fdopen(fd, "w", encoding="utf-8") as out:
            json.dump(document, out, ensure_ascii=False)
        os.replace(temp, path)
    except BaseException:
        if os.path.exists(temp):
            os.unlink(temp)
        raise


def read_file(path):
    try:
        with open(path, encoding="utf-8") as source:
            document = json.load(source)
    except (OSError, ValueError) as error:
        raise ArchiveError("cannot read %s: %s" % (path, error))
    if not isinstance(document, dict) or document.get("format") != FORMAT:
        raise ArchiveError("%s is no sequence archive" % path)
    if document.get("version") != VERSION:
        raise ArchiveError("archive version %r is not supported" % document.get("version"))
    tables = document.get("tables")
    if not isinstance(tables, dict) or set(tables) - set(TABLES):
        raise ArchiveError("unknown tables in %s" % path)
    if not tables.get("tb_export_seq", {}).get("rows"):
        raise ArchiveError("%s holds no sequence" % path)
    return document


def _columns(cursor, table):
    cursor.execute("SHOW COLUMNS FROM `%s`" % table)
    return {row[0].lower(): row[0] for row in cursor.fetchall()}


def load_staging(conn, document):
    try:
        with conn.cursor() as cursor:
            cursor.execute("CALL droptaskimport()")
            for table in TABLES:
                data = document["tables"].get(table)
                if not data:
                    continue
                known = _columns(cursor, table)
                columns = data.get("columns")
                if not isinstance(columns, list) or not columns:
                    raise ArchiveError("%s: no columns" % table)
                names = []
                for column in columns:
                    if not isinstance(column, str) or column.lower() not in known:
                        raise ArchiveError("%s: unknown column %r" % (table, column))
                    names.append(known[column.lower()])
                sql = "INSERT INTO `%s` (%s) VALUES (%s)" % (
                    table, ", ".join("`%s`" % n for n in names), ", ".join(["%s"] * len(names)))
                for row in data.get("rows", []):
                    if not isinstance(row, list) or len(row) != len(names):
                        raise ArchiveError("%s: a row does not fit its columns" % table)
                    cursor.execute(sql, [_decode(v) for v in row])
        conn.commit()
    except BaseException:
        conn.rollback()
        raise
