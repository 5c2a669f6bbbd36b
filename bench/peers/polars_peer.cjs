// What a polars user would write to check that a file of integers rises.
//
//   node polars_peer.cjs THREADS line|blank PATH
//
// Prints Yes or No. The blank layout is read with the blank as the end of a row, one value a
// row. The thread pool takes its size from the environment when it first starts.
const [threads, layout, path] = process.argv.slice(2);
process.env.POLARS_MAX_THREADS = threads;
const pl = require("nodejs-polars");

// readCSV takes a string without a .csv ending for the text itself; scanCSV takes a path.
const risesEverywhere = pl
  .scanCSV(path, {
    hasHeader: false,
    eolChar: layout === "blank" ? " " : "\n",
    schema: { v: pl.Int64 },
  })
  .select(pl.col("v").diff(1, "ignore").gt(0).all())
  .collectSync()
  .getColumn("v")
  .toArray()[0];
console.log(risesEverywhere ? "Yes" : "No");
