// Parses every distinct SQL statement of a VEXLAN256_SQL_LOG record with
// node-sql-parser's TransactSQL grammar. Batches are split into their statements
// (at ";" and at line breaks before a statement keyword, outside quotes, brackets and
// comments). A few constructs the grammar lacks are skipped by name, with the reason;
// everything else must parse.
// Usage: node check.js LOG [--list]
"use strict";
const fs = require("fs");
const { Parser } = require("node-sql-parser");

// Constructs the grammar has no rule for, though SQL Server runs them. A statement that
// fails to parse is skipped when it matches one of these; the headers of procedures
// are skipped without parsing.
const SKIPS = [
  {
    name: "COMMIT / ROLLBACK",
    pattern: /^(COMMIT|ROLLBACK)( TRAN(SACTION)?)?$/i,
    reason: "the grammar knows BEGIN TRANSACTION but not its end",
  },
  {
    name: "CREATE PROCEDURE header",
    pattern: /^CREATE\s+PROC(EDURE)?\b/i,
    reason: "no procedure definitions in the grammar: the name and parameters are skipped, the body's statements are checked",
  },
  {
    name: "comma join after an ON",
    // FROM a, b LEFT JOIN c ON ..., d: SQL Server takes a table list that goes on after
    // a joined table; the grammar ends the FROM clause at the first ON condition's end.
    pattern: /\bJOIN\b[^()]*?\bON\b[^,()]*?(\([^()]*\)[^,()]*?)*,\s*\w+\s+\w+\s+(WHERE|LEFT|INNER|,)/i,
    reason: "the grammar has no table list after a joined table (valid T-SQL: the statements of WordDoc)",
  },
];

// The grammar is lenient: it also takes some SQLite and MySQL forms that SQL Server
// refuses. These are failures even when the statement parses (matched outside string
// literals).
const FOREIGN = [
  { name: "LIMIT", pattern: /\bLIMIT\s+\d/i },
  { name: "backquoted name", pattern: /`/ },
  { name: "INSERT OR REPLACE/IGNORE", pattern: /\bINSERT\s+OR\b/i },
  { name: "|| concatenation", pattern: /\|\|/ },
  { name: "ON CONFLICT", pattern: /\bON\s+CONFLICT\b/i },
  { name: "RETURNING", pattern: /\bRETURNING\b/i },
  { name: "SQLite function", pattern: /\b(ifnull|last_insert_rowid|strftime|datetime|julianday|group_concat|substr|instr)\s*\(/i },
];

const STARTS = new Set([
  "SELECT", "INSERT", "UPDATE", "DELETE", "SET", "DECLARE", "COMMIT", "ROLLBACK", "BEGIN",
  "EXEC", "EXECUTE", "CREATE", "DROP", "ALTER", "RETURN", "IF", "PRINT", "TRUNCATE", "WHILE",
]);

// Splits a batch into statements, outside quotes, brackets and comments.
function split(batch) {
  const out = [];
  let cur = "";
  let depth = 0;
  const push = () => {
    const s = cur.trim();
    if (s) out.push(s);
    cur = "";
  };
  for (let i = 0; i < batch.length; ) {
    const c = batch[i];
    const two = batch.substr(i, 2);
    let end = i + 1;
    if (c === "'" || c === '"') {
      end = i + 1;
      while (end < batch.length) {
        if (batch[end] === c) {
          if (batch[end + 1] === c) end += 2;
          else break;
        } else end++;
      }
      end = Math.min(end + 1, batch.length);
    } else if (c === "[") {
      end = batch.indexOf("]", i);
      end = end < 0 ? batch.length : end + 1;
    } else if (two === "--" || two === "/*") {
      // A comment is dropped (a line comment up to its line break).
      end = two === "--" ? batch.indexOf("\n", i) : batch.indexOf("*/", i);
      end = end < 0 ? batch.length : two === "--" ? end : end + 2;
      cur += " ";
      i = end;
      continue;
    } else if (c === "(") {
      depth++;
    } else if (c === ")") {
      depth--;
    } else if (c === ";" && depth === 0) {
      push();
      i++;
      continue;
    } else if (c === "\n" && depth === 0) {
      const word = (/^\s*([A-Za-z]+)/.exec(batch.slice(i + 1)) || [])[1];
      const current = cur.trim().toUpperCase();
      // INSERT ... SELECT and unions go on over line breaks.
      // UPDATE ... SET also.
      const w = word ? word.toUpperCase() : "";
      const continues =
        (w === "SELECT" &&
          ((/^INSERT\b/.test(current) && !/\bVALUES\b/.test(current)) ||
            /\bUNION( ALL)?$/.test(current))) ||
        (w === "SET" && /^UPDATE\b/.test(current) && !/\bSET\b/.test(current));
      if (word && STARTS.has(word.toUpperCase()) && !continues && current) {
        push();
        i++;
        continue;
      }
    }
    cur += batch.slice(i, end);
    i = end;
  }
  push();
  return out;
}

function main() {
  const [logPath, flag] = process.argv.slice(2);
  const lines = fs.readFileSync(logPath, "utf8").split("\n").filter(Boolean);
  const batches = new Set();
  const calls = new Set();
  for (const l of lines) {
    const r = JSON.parse(l);
    if (r.sql !== undefined) batches.add(r.sql);
    if (r.call !== undefined) calls.add(r.call);
  }
  const statements = new Set();
  const procedures = new Set();
  for (const b of batches) {
    // A procedure: its header is skipped (below), its body split like any batch.
    const proc = /^\s*(CREATE\s+PROC(?:EDURE)?\s+(\S+)[\s\S]*?\bAS)\s+BEGIN\b([\s\S]*)\bEND\s*$/i.exec(
      b.replace(/--[^\n]*/g, "")
    );
    if (proc) procedures.add(proc[2].toLowerCase());
    const parts = proc ? [proc[1]].concat(split(proc[3])) : split(b);
    for (const s of parts) statements.add(s.replace(/\s+/g, " ").trim());
  }
  const parser = new Parser();
  const skipped = new Map(SKIPS.map((s) => [s.name, 0]));
  const failures = [];
  let parsed = 0;
  for (const s of statements) {
    const header = /^CREATE\s+PROC(EDURE)?\b/i.test(s);
    try {
      if (header) throw new Error("a procedure header");
      parser.astify(s, { database: "TransactSQL" });
      const bare = s.replace(/'(?:[^']|'')*'/g, "''");
      const foreign = FOREIGN.find((f) => f.pattern.test(bare));
      if (foreign) {
        failures.push({ s, message: `parses, but SQL Server has no ${foreign.name}` });
        continue;
      }
      parsed++;
      if (flag === "--list") console.log("ok   " + s.slice(0, 160));
    } catch (e) {
      const skip = SKIPS.find((k) => k.pattern.test(s));
      if (skip) skipped.set(skip.name, skipped.get(skip.name) + 1);
      else failures.push({ s, message: String(e.message).split("\n")[0].slice(0, 160) });
    }
  }
  // Every procedure the library calls is one that db/ defines.
  for (const c of calls)
    if (procedures.size && !procedures.has(c.toLowerCase().replace(/^(\[?dbo\]?\.)/, "")))
      failures.push({ s: `call ${c}`, message: "no such procedure in the recorded CREATE PROCEDUREs" });
  console.log(
    `${lines.length} texts recorded, ${batches.size} distinct batches, ` +
      `${statements.size} distinct statements, ${calls.size} procedures called`
  );
  for (const k of SKIPS) console.log(`skipped ${skipped.get(k.name)} ${k.name}: ${k.reason}`);
  for (const f of failures) console.log(`FAILED ${f.s.slice(0, 400)}\n  ${f.message}`);
  console.log(`${parsed} parsed, ${failures.length} failed`);
  process.exit(failures.length || statements.size === 0 ? 1 : 0);
}

main();
