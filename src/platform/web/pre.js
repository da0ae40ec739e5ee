// Runs before the game starts: the game's directory is kept in the
// browser's IndexedDB, and what it held is read in before the game looks
// for its high-score table.
Module['preRun'] = Module['preRun'] || [];

// ---- The table, shared by the page's tabs ----
// Every tab has its own copy of the game's directory, stored in IndexedDB.
// IDBFS stores the whole directory and writes every file whose time
// differs, so a tab's old copy of the table would overwrite what another
// tab saved. So the table (and its lock and temporary files) is left out
// of every store and read-in of the directory: it is read at the start,
// and a save of the game reads it afresh under the browser's lock (Web
// Locks) and stores it itself before giving the lock up.
var TraxelTable = {
  dir: '/home/traxel',
  path: '/home/traxel/traxel.scr',
  held: null,      // releases the browser's lock while it is held
  busy: false,     // a save or a load holds the lock or waits for it
  fresh: null,     // the stored table as the save holding the lock read it
  damaged: false,  // the stored table could not be read

  // The table's own names: the file, its lock, its temporary files.
  Owns: function(path) {
    var name = path.slice(path.lastIndexOf('/') + 1);
    return name.replace(/^\./, '').indexOf('traxel.scr') === 0;
  },

  // The stored entry: null when there is none, undefined when the storage
  // cannot be had.
  Entry: function(callback) {
    IDBFS.getDB(TraxelTable.dir, function(error, db) {
      if (error) return callback(undefined);
      try {
        var get = db.transaction([IDBFS.DB_STORE_NAME], 'readonly')
                      .objectStore(IDBFS.DB_STORE_NAME).get(TraxelTable.path);
        get.onsuccess = function() {
          callback(get.result === undefined ? null : get.result);
        };
        get.onerror = function() { callback(undefined); };
      } catch (e) {
        callback(undefined);
      }
    });
  },

  // A stored entry's bytes, or null when it is not a file this page wrote
  // (damaged, or another program's under the same name).
  Bytes: function(entry) {
    var c = entry && entry.contents;
    if (typeof entry.mode !== 'number' || !FS.isFile(entry.mode) ||
        !ArrayBuffer.isView(c) || c instanceof DataView)
      return null;
    return new Uint8Array(c.buffer, c.byteOffset, c.byteLength);
  },

  // Reads the stored table into this tab's copy; a stored table that cannot
  // be read is said (the tab's copy stays, and the next store replaces it).
  Refresh: function(done) {
    TraxelTable.Entry(function(entry) {
      TraxelTable.fresh = null;
      if (entry) {
        var bytes = TraxelTable.Bytes(entry);
        if (bytes) {
          FS.writeFile(TraxelTable.path, bytes);
          TraxelTable.fresh = bytes.slice();
        } else {
          TraxelTable.Damaged();
        }
      }
      done();
    });
  },

  // Stores this tab's table file; done(error) once the storage has it.
  Store: function(done) {
    var bytes;
    try {
      bytes = FS.readFile(TraxelTable.path);
    } catch (e) {
      return done(null);  // nothing was written: nothing to store
    }
    var journals = TraxelJournal.written;
    IDBFS.getDB(TraxelTable.dir, function(error, db) {
      if (error) return done(error);
      try {
        var t = db.transaction([IDBFS.DB_STORE_NAME], 'readwrite');
        t.objectStore(IDBFS.DB_STORE_NAME).put(
            {timestamp: new Date(), mode: FS.stat(TraxelTable.path).mode,
             contents: bytes}, TraxelTable.path);
        t.oncomplete = function() {
          TraxelTable.Stored();
          // It holds what this tab's journal held.
          if (journals === TraxelJournal.written && journals > 0)
            TraxelJournal.Forget();
          done(null);
        };
        t.onabort = function() { done(t.error || 'aborted'); };
      } catch (e) {
        done(e);
      }
    });
  },

  // Takes the browser's lock on the table (where it has Web Locks), then
  // calls held().
  Take: function(held) {
    var table = TraxelTable, granted = false;
    table.busy = true;
    var go = function(release) {
      granted = true;
      table.held = release;
      held();
    };
    if (!navigator.locks || !navigator.locks.request) return go(null);
    navigator.locks.request('traxel-table', function() {
      return new Promise(go);
    }).catch(function() {
      if (!granted) go(null);  // no lock to be had: saved without one
    });
  },

  Release: function() {
    var release = TraxelTable.held;
    TraxelTable.held = null;
    TraxelTable.busy = false;
    TraxelTable.fresh = null;
    if (release) release();
  },

  Damaged: function() {
    TraxelTable.damaged = true;
    if (typeof TraxelPage !== 'undefined') TraxelPage.TableDamaged();
  },

  Stored: function() {
    if (!TraxelTable.damaged) return;
    TraxelTable.damaged = false;
    if (typeof TraxelPage !== 'undefined') TraxelPage.TableReplaced();
  },

  // The directory's stores and read-ins pass the table by.
  Guard: function() {
    var reconcile = IDBFS.reconcile;
    IDBFS.reconcile = function(src, dst, callback) {
      [src, dst].forEach(function(set) {
        Object.keys(set.entries).forEach(function(path) {
          if (TraxelTable.Owns(path)) delete set.entries[path];
        });
      });
      return reconcile(src, dst, callback);
    };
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
  key: 'traxel-table-journal-' + Date.now().toString(36) +
       Math.random().toString(36).slice(2),
  written: 0,   // the number of journals written in this visit
  storing: 0,   // stores of the directory under way
  found: null,  // the journals found at the start, not yet entered
  entering: null,

  Read: function(path) {
    try { return FS.readFile(path); } catch (e) { return null; }
  },

  Same: function(a, b) {
    return a.length === b.length && a.every(function(v, i) {
      return v === b[i];
    });
  },

  Text: function(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; ++i) text += String.fromCharCode(bytes[i]);
    return btoa(text);
  },

  Bytes: function(text) {
    var s = atob(text), bytes = new Uint8Array(s.length);
    for (var i = 0; i < s.length; ++i) bytes[i] = s.charCodeAt(i);
    return bytes;
  },

  // The game's save on leaving, made with nothing to wait for: the game's
  // file sync finds no store to run and its lock on the table is this
  // tab's copy alone, so the save ends in this event. A table it changed
  // goes into the journal.
  Leave: function() {
    var read = TraxelJournal.Read(TraxelTable.path);
    var busy = TraxelJournal.storing || TraxelTable.busy;
    // A save under way is in the middle of the game's code: no second save
    // is made. What it wrote, if it has, is journalled as it stands.
    if (busy) {
      read = TraxelTable.fresh;
    } else {
      var keep = IDBFS.syncfs;
      IDBFS.syncfs = null;
      TraxelJournal.leaving = true;
      try {
        _traxel_save_on_leaving();
      } finally {
        IDBFS.syncfs = keep;
        TraxelJournal.leaving = false;
      }
    }
    var saved = TraxelJournal.Read(TraxelTable.path);
    if (!saved || !read || TraxelJournal.Same(read, saved)) return;
    try {
      localStorage.setItem(TraxelJournal.key, JSON.stringify({
        read: TraxelJournal.Text(read), saved: TraxelJournal.Text(saved)}));
      ++TraxelJournal.written;
    } catch (e) {
      console.warn('TRAXEL: the table could not be kept for the next visit');
    }
  },

  // The journals in localStorage, each {key, read, saved} as bytes (read
  // null when it does not say); what is not a journal is left alone.
  Find: function() {
    var found = [];
    try {
      for (var i = 0; i < localStorage.length; ++i) {
        var key = localStorage.key(i);
        if (key.indexOf(TraxelJournal.prefix) !== 0) continue;
        var kept = localStorage.getItem(key);
        try {
          // The first journals held the saved table alone.
          var j = kept.charAt(0) === '{' ? JSON.parse(kept) : {saved: kept};
          found.push({key: key, read: j.read ? TraxelJournal.Bytes(j.read)
                                              : null,
                      saved: TraxelJournal.Bytes(j.saved)});
        } catch (e) {}
      }
    } catch (e) {}
    return found;
  },

  // The next journal for the game to enter: written to `readPath` (unless
  // it does not say what it read) and `savedPath`.
  Next: function(readPath, savedPath) {
    if (!TraxelJournal.found) TraxelJournal.found = TraxelJournal.Find();
    var j = TraxelJournal.entering = TraxelJournal.found.shift();
    if (!j) return false;
    try { FS.unlink(readPath); } catch (e) {}
    if (j.read) FS.writeFile(readPath, j.read);
    FS.writeFile(savedPath, j.saved);
    return true;
  },

  Entered: function(stored) {
    var j = TraxelJournal.entering;
    TraxelJournal.entering = null;
    if (j && stored) {
      try { localStorage.removeItem(j.key); } catch (e) {}
    }
  },

  Forget: function() {
    try { localStorage.removeItem(TraxelJournal.key); } catch (e) {}
  },

  // Every store of the directory is counted.
  WatchStores: function() {
    var syncfs = IDBFS.syncfs;
    IDBFS.syncfs = function(mount, populate, callback) {
      if (populate) return syncfs(mount, populate, callback);
      ++TraxelJournal.storing;
      return syncfs(mount, populate, function(error) {
        --TraxelJournal.storing;
        callback(error);
      });
    };
  },
};

Module['preRun'].push(function() {
  var dir = TraxelTable.dir;
  FS.mkdir(dir);
  FS.mount(IDBFS, {}, dir);
  TraxelTable.Guard();
  TraxelJournal.WatchStores();
  addRunDependency('traxel-storage');
  FS.syncfs(true, function(error) {
    // Without storage (a private window, say) the table lives for the
    // visit only.
    if (error) console.warn('TRAXEL: no browser storage for the table');
    TraxelTable.Entry(function(entry) {
      if (entry) {
        var bytes = TraxelTable.Bytes(entry);
        // A stored table that cannot be read is to the game a file it
        // cannot read: empty names and zeros, until a save or "Load table"
        // replaces it.
        if (!bytes) TraxelTable.damaged = true;
        FS.writeFile(TraxelTable.path, bytes || new Uint8Array(0));
      }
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
