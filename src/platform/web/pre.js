// Runs before the game starts: the game's directory is kept in the
// browser's IndexedDB, and what it held is read in before the game looks
// for its high-score table.
Module['preRun'] = Module['preRun'] || [];
Module['preRun'].push(function() {
  var dir = '/home/traxel';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('traxel-storage');
  FS.syncfs(true, function(error) {
    // Without storage (a private window, say) the table lives for the
    // visit only.
    if (error) console.warn('TRAXEL: no browser storage for the table');
    removeRunDependency('traxel-storage');
  });
});
