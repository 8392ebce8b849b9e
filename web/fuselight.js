// The page's side of the game (given to the linker with --pre-js): the player's data in the
// browser's persistent storage, and the ending. (SDL's sound device starts the page's sound
// at the player's first touch itself, as browsers require.)

(function () {
  var dataFolder = "/player";  // web/main.cpp's kDataFolder
  var syncing = false;         // a save to the browser's storage is under way
  var again = false;           // another write came while it was: save once more after it
  var waiting = [];            // resolve routines of flSaved()

  // The data folder is read back from the browser's storage before the game starts, so that
  // the game opens on what was saved.
  Module.preRun = Module.preRun || [];
  Module.preRun.push(function () {
    FS.mkdir(dataFolder);
    FS.mount(IDBFS, {}, dataFolder);
    addRunDependency("player-data");
    FS.syncfs(true, function (error) {
      if (error) console.warn("fuselight: the saved data could not be read back: " + error);
      removeRunDependency("player-data");
    });
  });

  function save() {
    syncing = true;
    again = false;
    FS.syncfs(false, function (error) {
      if (error) console.warn("fuselight: the data could not be saved in the browser: " + error);
      if (again) return save();
      syncing = false;
      var done = waiting;
      waiting = [];
      done.forEach(function (resolve) { resolve(!error); });
    });
  }

  // After every write the store commits. Writes come in bursts (a rupee count is 25 of
  // them): while one save is under way the next waits, and one more save takes them all.
  Module.flPersist = function () {
    if (syncing) again = true;
    else save();
  };

  // Resolves once everything written so far is in the browser's storage.
  Module.flSaved = function () {
    if (!syncing) return Promise.resolve(true);
    return new Promise(function (resolve) { waiting.push(resolve); });
  };

  // The game's log goes to the console, its errors as errors (a test of the page fails on
  // them), the rest as it comes.
  Module.printErr = function (line) {
    if (line.startsWith("error: ")) console.error(line);
    else console.warn(line);
  };

  Module.flEnded = function () {
    var note = document.getElementById("ended");
    if (note) note.hidden = false;
  };

})();
