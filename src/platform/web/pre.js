// Runs before the game starts: the game's directory is kept in the
// browser's IndexedDB, and what it held is read in before the game looks
// for its high-score table.
Module['preRun'] = Module['preRun'] || [];

// ---- The table, shared by the page's tabs ----
// Every tab has its own copy of the game's directory, stored in IndexedDB.
// IDBFS stores the whole directory and writes every file whose time
// differs, so a tab's old copy of the table would overwrite what another
// tab saved. So the table (and its lock and temporary files, which share
// its name) is left out of every store and read-in of the directory: it is
// read at the start, and a save of the game reads it afresh under the
// browser's lock (Web Locks) and stores it itself before giving the lock
// up.
var TraxelTable = {
  path: '/home/traxel/traxel.scr',
  held: null,      // gives the browser's lock up while it is held
  busy: false,     // a save or a load holds the lock or waits for it
  fresh: null,     // the stored table as the save holding the lock read it
  damaged: false,  // the stored table could not be read

  // The storage's object store, for `mode`, to `use`; nothing without
  // storage.
  Open: function(mode, use, none) {
    IDBFS.getDB('/home/traxel', function(error, db) {
      try {
        if (error) throw error;
        var t = db.transaction([IDBFS.DB_STORE_NAME], mode);
        use(t.objectStore(IDBFS.DB_STORE_NAME), t);
      } catch (e) {
        none(e);
      }
    });
  },

  // done(bytes): the stored table, null when there is none (or no
  // storage), false when it is not a file this page wrote (damaged, or
  // another program's under the same name).
  Read: function(done) {
    TraxelTable.Open('readonly', function(store) {
      var get = store.get(TraxelTable.path);
      get.onsuccess = function() {
        var e = get.result, c = e && e.contents;
        done(!e ? null
                : FS.isFile(e.mode) && ArrayBuffer.isView(c)
                      ? new Uint8Array(c.buffer, c.byteOffset, c.byteLength)
                      : false);
      };
      get.onerror = function() { done(null); };
    }, function() { done(null); });
  },

  // Reads the stored table into this tab's copy; a stored table that cannot
  // be read is said (the copy stays, and the save replaces it).
  Refresh: function(done) {
    TraxelTable.Read(function(bytes) {
      TraxelTable.fresh = bytes || null;
      if (bytes) FS.writeFile(TraxelTable.path, bytes);
      if (bytes === false) TraxelTable.Damaged(true);
      done();
    });
  },

  // Stores this tab's table file; done(error) once the storage has it.
  Store: function(done) {
    var path = TraxelTable.path, journals = TraxelJournal.written, bytes;
    try {
      bytes = FS.readFile(path);
    } catch (e) {
      return done();  // nothing was written: nothing to store
    }
    TraxelTable.Open('readwrite', function(store, t) {
      store.put({timestamp: new Date(), mode: FS.stat(path).mode,
                 contents: bytes}, path);
      t.oncomplete = function() {
        TraxelTable.Damaged(false);
        // It holds what this tab's journal held.
        if (journals === TraxelJournal.written && journals)
          TraxelJournal.Forget();
        done();
      };
      t.onabort = function() { done(t.error || 1); };
    }, done);
  },

  // Takes the browser's lock on the table (where it has Web Locks), then
  // calls held().
  Take: function(held) {
    var granted = 0, go = function(release) {
      granted = 1;
      TraxelTable.held = release;
      held();
    };
    TraxelTable.busy = true;
    if (!navigator.locks) return go();
    navigator.locks.request('traxel-table', function() {
      return new Promise(go);
    }).catch(function() {
      if (!granted) go();  // no lock to be had: saved without one
    });
  },

  Release: function() {
    var release = TraxelTable.held;
    TraxelTable.held = TraxelTable.fresh = null;
    TraxelTable.busy = false;
    if (release) release();
  },

  Damaged: function(damaged) {
    var said = TraxelTable.damaged;
    TraxelTable.damaged = damaged;
    if (typeof TraxelPage !== 'undefined' && (damaged || said))
      TraxelPage.TableDamaged(damaged);
  },
};

// ---- The journal ----
// Storing cannot finish while the page closes. So a page that goes
// (pagehide, or hidden, which is how phones close tabs) saves the run's
// best score at once into its own copy of the table and copies that, with
// the table it had read, into localStorage, which is written before the
// page goes: the journal, one a tab. The next start makes that save again
// into the stored table by the table's own rules (main_web.cpp), so what
// other tabs saved meanwhile stays, and removes the journal once stored;
// a store of the table by the same tab after the journal was written
// removes it too (it holds what the journal holds).
var TraxelJournal = {
  prefix: 'traxel-table-journal',
  key: 'traxel-table-journal-' + Math.random(),
  written: 0,   // the number of journals written in this visit
  storing: 0,   // stores of the directory under way
  found: null,  // the journals found at the start, not yet entered
  entering: null,

  Read: function() {
    try { return FS.readFile(TraxelTable.path); } catch (e) {}
  },

  // The game's save on leaving, made with nothing to wait for: the game's
  // file sync finds no store to run and its lock on the table is this
  // tab's copy alone, so the save ends in this event. A table it changed
  // goes into the journal.
  Leave: function() {
    var journal = TraxelJournal, read = journal.Read();
    // A save under way is in the middle of the game's code: no second save
    // is made. What it wrote, if it has, is journalled as it stands.
    if (journal.storing || TraxelTable.busy) {
      read = TraxelTable.fresh;
    } else {
      var keep = IDBFS.syncfs;
      IDBFS.syncfs = null;
      journal.leaving = true;
      try {
        _traxel_save_on_leaving();
      } finally {
        IDBFS.syncfs = keep;
        journal.leaving = false;
      }
    }
    var saved = journal.Read();
    if (!saved || !read || saved.join() === read.join()) return;
    try {
      localStorage.setItem(journal.key, JSON.stringify(
          {read: Array.from(read), saved: Array.from(saved)}));
      ++journal.written;
    } catch (e) {
      console.warn('TRAXEL: the table could not be kept for the next visit');
    }
  },

  // The next journal for the game to enter, written to `readPath` and
  // `savedPath`; what is not a journal is left alone.
  Next: function(readPath, savedPath) {
    var journal = TraxelJournal;
    if (!journal.found) {
      try {
        journal.found = Object.keys(localStorage).filter(function(key) {
          return key.indexOf(journal.prefix) === 0;
        });
      } catch (e) {
        journal.found = [];
      }
    }
    while ((journal.entering = journal.found.shift())) {
      try {
        var j = JSON.parse(localStorage.getItem(journal.entering));
        FS.writeFile(readPath, new Uint8Array(j.read));
        FS.writeFile(savedPath, new Uint8Array(j.saved));
        return true;
      } catch (e) {}
    }
  },

  Entered: function(stored) {
    if (stored) TraxelJournal.Forget(TraxelJournal.entering);
  },

  Forget: function(key) {
    try { localStorage.removeItem(key || TraxelJournal.key); } catch (e) {}
  },
};

Module['preRun'].push(function() {
  var dir = '/home/traxel';
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  // The directory's stores and read-ins pass the table by, and every store
  // is counted.
  var reconcile = IDBFS.reconcile, syncfs = IDBFS.syncfs;
  IDBFS.reconcile = function(src, dst, callback) {
    [src, dst].forEach(function(set) {
      for (var path in set.entries)
        if (path.indexOf(TraxelTable.path) === 0) delete set.entries[path];
    });
    return reconcile(src, dst, callback);
  };
  IDBFS.syncfs = function(mount, populate, callback) {
    if (populate) return syncfs(mount, populate, callback);
    ++TraxelJournal.storing;
    return syncfs(mount, populate, function(error) {
      --TraxelJournal.storing;
      callback(error);
    });
  };
  addRunDependency('traxel-storage');
  FS.syncfs(true, function(error) {
    // Without storage (a private window, say) the table lives for the
    // visit only.
    if (error) console.warn('TRAXEL: no browser storage for the table');
    TraxelTable.Read(function(bytes) {
      // A stored table that cannot be read is to the game a file it cannot
      // read (empty names and zeros) until a save or "Load table" replaces
      // it.
      TraxelTable.damaged = bytes === false;
      if (bytes !== null) FS.writeFile(TraxelTable.path, bytes || '');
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
