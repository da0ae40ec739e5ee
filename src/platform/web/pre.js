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

// A replay the player loaded is played back on this start (once: a reload
// after it plays a game again). Kept in memory only.
Module['preRun'].push(function() {
  var kept = null;
  try {
    kept = sessionStorage.getItem('traxel-playback');
    sessionStorage.removeItem('traxel-playback');
  } catch (e) {}
  if (!kept) return;
  var s = atob(kept), bytes = new Uint8Array(s.length);
  for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
  FS.writeFile('/tmp/play.trx', bytes);
});

// What the program prints (a playback's verdict) is kept for the page to
// show.
Module['print'] = function(text) {
  console.log(text);
  if (typeof TraxelPage !== 'undefined') TraxelPage.printed.push(text);
};
