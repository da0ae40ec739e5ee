// Runs before the game starts: the game's directory is kept in the
// browser's IndexedDB, and what it held is read in before the game looks
// for its high-score table.
Module['preRun'] = Module['preRun'] || [];

// Storing the directory in IndexedDB cannot finish while the page closes.
// So a page that goes (pagehide, or hidden, which is how phones close
// tabs) saves the run's best score at once and copies the table file into
// localStorage, which is written before the page goes: the journal. The
// next start writes a journal it finds into the stored table and removes
// it once stored; any store made after the journal was written removes it
// too (it holds what the journal holds).
var TraxelJournal = {
  key: 'traxel-table-journal',
  table: '/home/traxel/traxel.scr',
  written: 0,   // the number of journals written in this visit
  storing: 0,   // stores of the directory under way

  Read: function(path) {
    try { return FS.readFile(path); } catch (e) { return null; }
  },

  // The game's save on leaving, with the storage kept from waiting: the
  // game's file sync finds nothing to store and returns, so the save ends
  // in this event. A table it changed goes into the journal.
  Leave: function() {
    var before = TraxelJournal.Read(TraxelJournal.table);
    // A store under way holds the table's lock in the middle of a save:
    // what that save wrote is journalled, nothing is saved over it.
    if (!TraxelJournal.storing) {
      var keep = IDBFS.syncfs;
      IDBFS.syncfs = null;
      try {
        _traxel_save_on_leaving();
      } finally {
        IDBFS.syncfs = keep;
      }
    }
    var after = TraxelJournal.Read(TraxelJournal.table);
    if (!after) return;
    if (!TraxelJournal.storing && before &&
        before.length === after.length &&
        before.every(function(b, i) { return b === after[i]; }))
      return;
    var text = '';
    for (var i = 0; i < after.length; ++i)
      text += String.fromCharCode(after[i]);
    try {
      localStorage.setItem(TraxelJournal.key, btoa(text));
      ++TraxelJournal.written;
    } catch (e) {
      console.warn('TRAXEL: the table could not be kept for the next visit');
    }
  },

  // The journal of an earlier visit, as the table's bytes (null: none).
  Found: function() {
    var kept = null;
    try { kept = localStorage.getItem(TraxelJournal.key); } catch (e) {}
    if (!kept) return null;
    try {
      var s = atob(kept), bytes = new Uint8Array(s.length);
      for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
      return bytes;
    } catch (e) {
      return null;  // not ours to read: left as it is
    }
  },

  Forget: function() {
    try { localStorage.removeItem(TraxelJournal.key); } catch (e) {}
  },

  // Every store of the directory is counted; one begun after the last
  // journal was written, once done, makes the journal redundant.
  WatchStores: function() {
    var syncfs = IDBFS.syncfs;
    IDBFS.syncfs = function(mount, populate, callback) {
      if (populate) return syncfs(mount, populate, callback);
      var journals = TraxelJournal.written;
      ++TraxelJournal.storing;
      return syncfs(mount, populate, function(error) {
        --TraxelJournal.storing;
        if (!error && journals === TraxelJournal.written && journals > 0)
          TraxelJournal.Forget();
        callback(error);
      });
    };
  },
};

Module['preRun'].push(function() {
  var dir = '/home/traxel';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  TraxelJournal.WatchStores();
  addRunDependency('traxel-storage');
  FS.syncfs(true, function(error) {
    // Without storage (a private window, say) the table lives for the
    // visit only.
    if (error) console.warn('TRAXEL: no browser storage for the table');
    var journal = TraxelJournal.Found();
    if (!journal) {
      removeRunDependency('traxel-storage');
      return;
    }
    // The table the last visit saved as it closed replaces the stored one
    // (it was read from it and holds the new entry), before the game reads
    // it. The journal goes once the table is stored.
    FS.writeFile(TraxelJournal.table + '.load', journal);
    FS.rename(TraxelJournal.table + '.load', TraxelJournal.table);
    FS.syncfs(false, function(error) {
      if (!error) TraxelJournal.Forget();
      removeRunDependency('traxel-storage');
    });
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
