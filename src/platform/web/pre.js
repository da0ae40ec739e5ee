// Runs before the game starts: the game's directory is kept in the
// browser's IndexedDB, and what it held is read in before the game looks
// for its high-score table.
Module['preRun'] = Module['preRun'] || [];

// The table in the browser's storage, which the page's tabs share.
var TraxelStorage = {
  dir: '/home/traxel',
  table: '/home/traxel/traxel.scr',
  skipTable: false,  // the stored table cannot be read: it is left alone

  // The stored entry for `path`: null when there is none, undefined when
  // the storage cannot be had.
  Entry: function(path, callback) {
    IDBFS.getDB(TraxelStorage.dir, function(error, db) {
      if (error) return callback(undefined);
      try {
        var get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
                      .objectStore(IDBFS.DB_STORE_NAME).get(path);
        get.onsuccess = function() {
          callback(get.result === undefined ? null : get.result);
        };
        get.onerror = function() { callback(undefined); };
      } catch (e) {
        callback(undefined);
      }
    });
  },

  // This tab's copy of a stored entry it cannot read goes.
  Forget: function(path) {
    try {
      if (FS.isDir(FS.stat(path).mode)) FS.rmdir(path); else FS.unlink(path);
    } catch (e) {}
  },

  // An entry this page can read back as a file.
  Readable: function(entry) {
    return !!entry && entry.timestamp instanceof Date &&
           typeof entry.mode === 'number' && FS.isFile(entry.mode) &&
           ArrayBuffer.isView(entry.contents) &&
           !(entry.contents instanceof DataView);
  },
};

// Writing the game's directory to the storage leaves the table alone
// unless a save holds its lock (the save read it afresh first): a tab's
// old copy never replaces what another tab saved. Reading it in leaves a
// stored table alone that cannot be read.
function TraxelGuardTable() {
  var reconcile = IDBFS.reconcile;
  IDBFS.reconcile = function(src, dst, callback) {
    var held = typeof TraxelPage !== 'undefined' && TraxelPage.tableHeld;
    if ((dst.type === 'remote' && !held) ||
        (src.type === 'remote' && TraxelStorage.skipTable)) {
      delete src.entries[TraxelStorage.table];
      delete dst.entries[TraxelStorage.table];
    }
    return reconcile(src, dst, callback);
  };
}

Module['preRun'].push(function() {
  TraxelGuardTable();
  var dir = TraxelStorage.dir;
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  addRunDependency('traxel-storage');
  var done = function() { removeRunDependency('traxel-storage'); };
  FS.syncfs(true, function(error) {
    if (!error) {
      // Read in, but perhaps as something else than a file (another
      // program's entry): the page says so and the next save replaces it.
      TraxelStorage.Entry(TraxelStorage.table, function(entry) {
        if (entry && !TraxelStorage.Readable(entry)) {
          TraxelStorage.Forget(TraxelStorage.table);
          Module['traxelTableDamaged'] = true;
        }
        done();
      });
      return;
    }
    // A stored table that cannot be read (damaged, or another program's
    // at this address) is passed over: the rest is read, the page says
    // so, and the next save or "Load table" replaces it.
    TraxelStorage.Entry(TraxelStorage.table, function(entry) {
      if (entry && !TraxelStorage.Readable(entry)) {
        TraxelStorage.skipTable = true;
        Module['traxelTableDamaged'] = true;
        FS.syncfs(true, function(again) {
          TraxelStorage.skipTable = false;
          if (again) console.warn('TRAXEL: no browser storage for the table');
          done();
        });
        return;
      }
      // Without storage (a private window, say) the table lives for the
      // visit only.
      console.warn('TRAXEL: no browser storage for the table');
      done();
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
