// What a DuckDB user would write to check that a file of integers, one a line, rises.
//
//   node duckdb_peer.cjs THREADS PATH
//
// Prints Yes or No. Its CSV reader cannot take the values as rows of a blank-separated line, so
// it is given the one-a-line file of the same values. `lag() OVER ()` sees the rows in the
// file's order because DuckDB keeps the order of insertion by default; a single pair out of
// order would turn the verdict on a rising file into No. Over the file itself the window runs
// on one thread whatever the setting, so with more than one the file goes into a table first,
// which they read in parallel: slower with one thread, faster with four.
const { DuckDBInstance } = require("@duckdb/node-api");

async function main() {
  const [threads, path] = process.argv.slice(2);
  const instance = await DuckDBInstance.create(":memory:", { threads });
  const connection = await instance.connect();
  const file = path.replaceAll("'", "''");
  let source = `read_csv('${file}', header = false, columns = {'v': 'BIGINT'})`;
  if (threads !== "1") {
    await connection.run(`CREATE TABLE series AS SELECT * FROM ${source}`);
    source = "series";
  }
  const reader = await connection.runAndReadAll(
    `SELECT count(*) FROM (SELECT v - lag(v) OVER () AS rise FROM ${source}) WHERE rise <= 0`);
  console.log(Number(reader.getRows()[0][0]) === 0 ? "Yes" : "No");
}

main();
