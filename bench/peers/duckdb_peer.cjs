// What a DuckDB user would write to check that a file of integers, one a line, rises.
//
//   node duckdb_peer.cjs THREADS PATH
//
// Prints Yes or No. Its CSV reader cannot take the values as rows of a blank-separated line, so
// it is given the one-a-line file of the same values. `lag() OVER ()` sees the rows in the file's
// order because DuckDB keeps the order of insertion by default, with any number of threads; a
// single pair out of order would turn the verdict on a rising file into No.
const { DuckDBInstance } = require("@duckdb/node-api");

async function main() {
  const [threads, path] = process.argv.slice(2);
  const instance = await DuckDBInstance.create(":memory:", { threads });
  const connection = await instance.connect();
  const file = path.replaceAll("'", "''");
  const reader = await connection.runAndReadAll(
    "SELECT count(*) FROM (SELECT v - lag(v) OVER () AS rise FROM " +
      `read_csv('${file}', header = false, columns = {'v': 'BIGINT'})) WHERE rise <= 0`);
  console.log(Number(reader.getRows()[0][0]) === 0 ? "Yes" : "No");
}

main();
