// The generated schema scripts of the loading benchmarks: table blocks of
// about 1.8 KB (domains, a table with constraints and indices, a view, a
// trigger, a procedure, grants), optionally each followed by a body block
// (a long procedure, a trigger and a view read by the extended parser).
#pragma once

#include <string>

namespace benchscript {

// One block of the script; {n} is the block number, {p} the previous one and
// {u} a user number.
constexpr const char* kBlock = R"(/* block {n} */
CREATE DOMAIN D_AMOUNT_{n} AS NUMERIC(15,2) DEFAULT 0 NOT NULL CHECK (VALUE >= 0);
CREATE DOMAIN D_NAME_{n} AS VARCHAR(60) CHARACTER SET WIN1251;
CREATE GENERATOR G_T_{n};
CREATE TABLE T_{n} (
  ID INTEGER NOT NULL,
  PARENT_ID INTEGER,
  NAME D_NAME_{n} NOT NULL,
  AMOUNT D_AMOUNT_{n} DEFAULT 0,
  PRICE NUMERIC(15,4) DEFAULT 0,
  QTY DOUBLE PRECISION DEFAULT 1 NOT NULL,
  NOTE BLOB SUB_TYPE TEXT SEGMENT SIZE 4096,
  CREATED TIMESTAMP DEFAULT CURRENT_TIMESTAMP,
  CODE CHAR(10) NOT NULL UNIQUE,
  TOTAL COMPUTED BY (PRICE * QTY),
  CONSTRAINT PK_T_{n} PRIMARY KEY (ID),
  CONSTRAINT FK_T_{n} FOREIGN KEY (PARENT_ID) REFERENCES T_{p} (ID) ON DELETE CASCADE,
  CHECK (AMOUNT <= 1000000)
);
CREATE INDEX IX_T_{n}_NAME ON T_{n} (NAME);
CREATE DESCENDING INDEX IX_T_{n}_CREATED ON T_{n} (CREATED, ID);
ALTER TABLE T_{n} ADD CONSTRAINT UQ_T_{n} UNIQUE (NAME, PARENT_ID);
CREATE VIEW V_T_{n} (ID, NAME, TOTAL) AS
  SELECT ID, NAME, PRICE * QTY FROM T_{n} WHERE AMOUNT > 0;
SET TERM ^ ;
CREATE TRIGGER TR_T_{n}_BI FOR T_{n} ACTIVE BEFORE INSERT POSITION 0 AS
BEGIN
  IF (NEW.ID IS NULL) THEN NEW.ID = GEN_ID(G_T_{n}, 1);
  NEW.CREATED = CURRENT_TIMESTAMP;
END^
SET TERM ; ^
CREATE PROCEDURE P_T_{n} (A_ID INTEGER, A_FACTOR NUMERIC(15,2) = 1)
RETURNS (R_NAME VARCHAR(60), R_TOTAL NUMERIC(18,4)) AS
  DECLARE VARIABLE V_QTY DOUBLE PRECISION;
BEGIN
  FOR SELECT NAME, PRICE * QTY FROM T_{n} WHERE PARENT_ID = :A_ID INTO :R_NAME, :R_TOTAL DO
  BEGIN
    R_TOTAL = R_TOTAL * :A_FACTOR;
    SUSPEND;
  END
END;
GRANT SELECT ON T_{n} TO PUBLIC;
GRANT INSERT, UPDATE ON T_{n} TO PUBLIC;
GRANT SELECT ON V_T_{n} TO USER U_{u};
GRANT EXECUTE ON PROCEDURE P_T_{n} TO PUBLIC;
COMMENT ON TABLE T_{n} IS 'Table {n}';
INSERT INTO T_{n} (ID, NAME, CODE) VALUES (1, 'first; row', 'C{n}');
)";

// ---------------------------------------------------------------------------
// Bodies: procedures, triggers and views of realistic size, read by the
// extended parser (joins, subqueries, CASE, nested blocks). One body block
// follows each table block; it refers to the block's table, its view,
// procedure and generator, and to the previous block's table.

constexpr const char* kBodyBlock =
    R"(CREATE PROCEDURE P_REPORT_{n} (A_FROM TIMESTAMP, A_TO TIMESTAMP, A_MODE INTEGER)
RETURNS (R_ID INTEGER, R_NAME VARCHAR(60), R_PARENT VARCHAR(60), R_SUM NUMERIC(18,4),
  R_CNT INTEGER, R_KIND VARCHAR(10))
AS
  DECLARE VARIABLE V_TOTAL NUMERIC(18,4);
  DECLARE VARIABLE V_LIMIT INTEGER = 100;
  DECLARE VARIABLE V_I INTEGER;
BEGIN
  V_TOTAL = 0;
  FOR SELECT T.ID, T.NAME, P.NAME, SUM(T.PRICE * T.QTY), COUNT(DISTINCT T.CODE),
        CASE WHEN T.AMOUNT > 1000 THEN 'big'
             WHEN T.AMOUNT BETWEEN 100 AND 1000 THEN 'medium'
             ELSE 'small' END
      FROM T_{n} T
      LEFT OUTER JOIN T_{p} P ON P.ID = T.PARENT_ID
      INNER JOIN V_T_{n} V ON V.ID = T.ID
      WHERE T.CREATED BETWEEN :A_FROM AND :A_TO
        AND T.ID IN (SELECT X.PARENT_ID FROM T_{n} X WHERE X.AMOUNT > 0)
        AND NOT EXISTS (SELECT 1 FROM T_{p} Y WHERE Y.ID = T.ID AND Y.CODE STARTING WITH 'Z')
        AND COALESCE(T.NOTE, '') <> ''
      GROUP BY T.ID, T.NAME, P.NAME, T.AMOUNT
      HAVING SUM(T.PRICE * T.QTY) > 0
      ORDER BY 4 DESC
      INTO :R_ID, :R_NAME, :R_PARENT, :R_SUM, :R_CNT, :R_KIND
  DO
  BEGIN
    IF (A_MODE = 1) THEN
    BEGIN
      V_I = 0;
      WHILE (V_I < V_LIMIT AND R_SUM > 0) DO
      BEGIN
        R_SUM = R_SUM - (SELECT MAX(PRICE) FROM T_{n} WHERE PARENT_ID = :R_ID);
        V_I = V_I + 1;
        IF (V_I > 10) THEN LEAVE;
      END
    END
    ELSE IF (A_MODE = 2) THEN
      SELECT FIRST 1 R_TOTAL FROM P_T_{n}(:R_ID, 2) INTO :R_SUM;
    ELSE
    BEGIN
      UPDATE T_{n} SET AMOUNT = AMOUNT + 1, CREATED = CURRENT_TIMESTAMP
        WHERE ID = :R_ID AND EXTRACT(YEAR FROM CREATED) >= 2000;
      IF (ROW_COUNT = 0) THEN
        INSERT INTO T_{n} (ID, PARENT_ID, NAME, CODE)
          VALUES (GEN_ID(G_T_{n}, 1), :R_ID, SUBSTRING(:R_NAME FROM 1 FOR 20),
                  'N' || CAST(:R_ID AS VARCHAR(9)));
    END
    V_TOTAL = V_TOTAL + R_SUM;
    SUSPEND;
    WHEN SQLCODE -803 DO
      R_KIND = 'duplicate';
  END
  R_ID = NULL;
  R_SUM = V_TOTAL;
  SUSPEND;
END;
SET TERM ^ ;
CREATE TRIGGER TR_T_{n}_AU FOR T_{n} ACTIVE AFTER UPDATE OR DELETE POSITION 1 AS
  DECLARE VARIABLE V_DIFF NUMERIC(18,4);
  DECLARE VARIABLE V_NAME VARCHAR(60);
BEGIN
  IF (DELETING) THEN
  BEGIN
    DELETE FROM T_{n} WHERE PARENT_ID = OLD.ID;
    EXIT;
  END
  V_DIFF = COALESCE(NEW.AMOUNT, 0) - COALESCE(OLD.AMOUNT, 0);
  IF (V_DIFF <> 0) THEN
  BEGIN
    UPDATE T_{p} SET AMOUNT = AMOUNT + :V_DIFF
      WHERE ID = NEW.PARENT_ID
        AND EXISTS (SELECT 1 FROM T_{p} Z WHERE Z.ID = NEW.PARENT_ID AND Z.AMOUNT + :V_DIFF >= 0);
    IF (NEW.NAME IS DISTINCT FROM OLD.NAME) THEN
      EXECUTE PROCEDURE P_T_{n} NEW.ID, 1 RETURNING_VALUES :V_NAME, :V_DIFF;
  END
  POST_EVENT 'T_{n}_CHANGED';
END^
SET TERM ; ^
CREATE VIEW V_REPORT_{n} (ID, NAME, PARENT_NAME, KIND, CHILDREN) AS
  SELECT T.ID, T.NAME, P.NAME, CASE WHEN T.QTY > 10 THEN 'many' ELSE 'few' END,
    (SELECT COUNT(*) FROM T_{n} C WHERE C.PARENT_ID = T.ID)
  FROM T_{n} T LEFT JOIN T_{p} P ON P.ID = T.PARENT_ID
  WHERE T.AMOUNT > 0;
)";

// Appends Text with the numbers of block I filled in (as in kBlock).
inline void AppendTemplate(std::string& out, const char* text, int i) {
    for (const char* c = text; *c; ++c) {
        if (c[0] == '{' && c[1] && c[2] == '}') {
            const int v = c[1] == 'n' ? i : c[1] == 'p' ? (i > 0 ? i - 1 : 0) : i % 50;
            out += std::to_string(v);
            c += 2;
        } else {
            out += *c;
        }
    }
}

// The script of Blocks table blocks, each followed by its body block when
// Bodies is set. Each kind keeps the last script it made.
inline const std::string& CachedScript(int blocks, bool bodies) {
    static std::string cached[2];
    static int cachedBlocks[2] = {-1, -1};
    std::string& text = cached[bodies];
    if (cachedBlocks[bodies] != blocks) {
        text.clear();
        text += "SET SQL DIALECT 3;\nSET NAMES WIN1251;\n";
        for (int i = 0; i < blocks; ++i) {
            AppendTemplate(text, kBlock, i);
            if (bodies) AppendTemplate(text, kBodyBlock, i);
        }
        cachedBlocks[bodies] = blocks;
    }
    return text;
}

// The table blocks alone.
inline const std::string& Script(int blocks) {
    return CachedScript(blocks, false);
}

// The table blocks, each followed by its body block.
inline const std::string& ScriptWithBodies(int blocks) {
    return CachedScript(blocks, true);
}

} // namespace benchscript
