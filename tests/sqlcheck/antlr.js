// Parses every distinct batch of a VEXLAN256_SQL_LOG record, and every batch of the db/
// scripts (split at lines that read GO), with the grammars-v4 ANTLR T-SQL grammar
// (antlr4ts-sql). The grammar reads whole batches, procedure definitions included, and is
// strict where node-sql-parser is lenient (a reserved word as an alias fails). Nothing is
// skipped: every batch must parse.
// Usage: node antlr.js LOG SCRIPT.sql...
// The batches are parsed by worker threads (one a core, at most 8), each with a parser of
// its own: the grammar is slow, and the record holds thousands of batches.
"use strict";
const fs = require("fs");
const os = require("os");
const path = require("path");
const { Worker, isMainThread, parentPort, workerData } = require("worker_threads");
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

// Parses a share of the batches in a worker: the failures, with where they came from.
function parseShare(items) {
  const failures = [];
  for (const { where, batch } of items) {
    const e = errors(batch);
    if (e.length) failures.push({ where, batch, e });
  }
  return failures;
}

async function main() {
  const [logPath, ...scripts] = process.argv.slice(2);
  const batches = new Set();
  for (const l of fs.readFileSync(logPath, "utf8").split("\n").filter(Boolean)) {
    const r = JSON.parse(l);
    if (r.sql !== undefined) batches.add(r.sql);
  }
  const items = [...batches].map((batch) => ({ where: "recorded batch", batch }));
  let scriptCount = 0;
  for (const file of scripts) {
    for (const batch of scriptBatches(file)) {
      ++scriptCount;
      items.push({ where: path.basename(file), batch });
    }
  }
  const workers = Math.max(1, Math.min(8, os.cpus().length, items.length));
  const shares = Array.from({ length: workers }, (_, w) => items.filter((_, i) => i % workers === w));
  const results = await Promise.all(
    shares.map(
      (share) =>
        new Promise((resolve, reject) => {
          const worker = new Worker(__filename, { workerData: share });
          worker.once("message", resolve);
          worker.once("error", reject);
          worker.once("exit", (code) => code && reject(new Error(`a parser worker exited with ${code}`)));
        })
    )
  );
  const failures = results.flat();
  console.log(
    `ANTLR T-SQL: ${batches.size} distinct recorded batches and ${scriptCount} script batches, ` +
      `${items.length - failures.length} parsed, ${failures.length} failed`
  );
  for (const f of failures) {
    console.log(`FAILED (${f.where}) ${f.batch.trim().slice(0, 300)}`);
    for (const m of f.e.slice(0, 3)) console.log(`  ${m.slice(0, 200)}`);
  }
  process.exit(failures.length ? 1 : 0);
}

if (isMainThread) {
  main().catch((e) => {
    console.error(e);
    process.exit(1);
  });
} else {
  parentPort.postMessage(parseShare(workerData));
}
