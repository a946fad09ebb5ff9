// Parses every distinct batch of a VEXLAN256_SQL_LOG record, and every batch of the db/
// scripts (split at lines that read GO), with the grammars-v4 ANTLR T-SQL grammar
// (antlr4ts-sql). The grammar reads whole batches, procedure definitions included, and is
// strict where node-sql-parser is lenient (a reserved word as an alias fails). Nothing is
// skipped: every batch must parse.
// Usage: node antlr.js LOG SCRIPT.sql...
"use strict";
const fs = require("fs");
const path = require("path");
const { antlr4tsSQL, SQLDialect } = require("antlr4ts-sql");

const tsql = new antlr4tsSQL(SQLDialect.TSQL);

// The grammar's syntax errors for one batch (lexer and parser), empty when it parses.
function errors(batch) {
  const found = [];
  const listener = {
    syntaxError: (_r, _sym, line, col, msg) => found.push(`${line}:${col} ${msg}`),
  };
  const tokens = tsql.getTokens(batch, [listener]);
  const parser = tsql.getParser(tokens, [listener]);
  parser.tsql_file();
  return found;
}

function scriptBatches(file) {
  const out = [];
  let cur = [];
  for (const line of fs.readFileSync(file, "utf8").split("\n")) {
    if (line.trim().toUpperCase() === "GO") {
      out.push(cur.join("\n"));
      cur = [];
    } else {
      cur.push(line);
    }
  }
  out.push(cur.join("\n"));
  return out.filter((b) => b.trim() !== "");
}

function main() {
  const [logPath, ...scripts] = process.argv.slice(2);
  const batches = new Set();
  for (const l of fs.readFileSync(logPath, "utf8").split("\n").filter(Boolean)) {
    const r = JSON.parse(l);
    if (r.sql !== undefined) batches.add(r.sql);
  }
  const failures = [];
  let parsed = 0;
  for (const b of batches) {
    const e = errors(b);
    if (e.length) failures.push({ where: "recorded batch", batch: b, e });
    else ++parsed;
  }
  let scriptCount = 0;
  for (const file of scripts) {
    for (const b of scriptBatches(file)) {
      ++scriptCount;
      const e = errors(b);
      if (e.length) failures.push({ where: path.basename(file), batch: b, e });
      else ++parsed;
    }
  }
  console.log(
    `ANTLR T-SQL: ${batches.size} distinct recorded batches and ${scriptCount} script batches, ` +
      `${parsed} parsed, ${failures.length} failed`
  );
  for (const f of failures) {
    console.log(`FAILED (${f.where}) ${f.batch.trim().slice(0, 300)}`);
    for (const m of f.e.slice(0, 3)) console.log(`  ${m.slice(0, 200)}`);
  }
  process.exit(failures.length ? 1 : 0);
}

main();
