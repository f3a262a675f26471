// The page around the game: loading, the canvas's size, the progress kept in
// the browser's storage (IndexedDB), the game's folder, the program's end,
// touch keys. The program's side of it is main/platform/sdl/emscripten/PageLink.
'use strict';
(function () {
  const GAME_WIDTH = 688, GAME_HEIGHT = 446;
  const $ = id => document.getElementById(id);
  const canvas = $('canvas'), stage = $('stage');
  const params = new URLSearchParams(location.search);

  // ------------------------------------------------------------ messages
  function showMessage(text, withPlayAgain) {
    const box = $('message');
    box.textContent = text;
    if (withPlayAgain) {
      const again = document.createElement('button');
      again.type = 'button';
      again.id = 'play-again';
      again.textContent = 'Play again';
      again.onclick = () => location.reload();
      box.appendChild(document.createElement('br'));
      box.appendChild(again);
    }
    box.hidden = false;
    $('loading').hidden = true;
    $('touch').hidden = true;
    document.body.dataset.state = withPlayAgain ? 'ended' : 'failed';
  }

  // ------------------------------------------------------------ size
  // The canvas keeps the game's pixels; the page enlarges it by the largest
  // whole number that fits, so every game pixel is a square of screen pixels.
  function fit() {
    const full = document.fullscreenElement === stage;
    const roomWidth = full ? innerWidth : Math.max(GAME_WIDTH, document.documentElement.clientWidth - 24);
    const roomHeight = full ? innerHeight : Math.max(GAME_HEIGHT, innerHeight - 140);
    const ratio = devicePixelRatio || 1;
    let scale = Math.floor(Math.min(roomWidth * ratio / GAME_WIDTH, roomHeight * ratio / GAME_HEIGHT));
    scale = Math.max(1, scale);
    canvas.style.width = (GAME_WIDTH * scale / ratio) + 'px';
    canvas.style.height = (GAME_HEIGHT * scale / ratio) + 'px';
  }
  addEventListener('resize', fit);
  document.addEventListener('fullscreenchange', fit);
  $('fullscreen').onclick = () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
    canvas.focus();
  };
  fit();

  // ------------------------------------------------------------ no WebGL 2
  if (!document.createElement('canvas').getContext('webgl2')) {
    showMessage('This browser cannot draw the game: it has no WebGL 2. ' +
                'Try a current Firefox, Chrome, Edge or Safari, with hardware acceleration on.');
    return;
  }

  // ------------------------------------------------------------ the program's side
  const page = {endRequested: false};
  let wake = null;        // ends the program's current pause early
  let storing = Promise.resolve();
  let running = false, resetRequested = false;

  // The program's pause: until the next frame (ms < 0) or for ms. A
  // presented frame ends with a pause for the next: the first one is the
  // program's first frame, and a measuring tool may look at each
  // (page.onFrame, bench/web).
  page.firstFrameAt = null;
  page.onFrame = null;
  page.pause = ms => new Promise(resolve => {
    if (ms < 0) {
      if (page.firstFrameAt === null) page.firstFrameAt = performance.now();
      if (page.onFrame) page.onFrame();
    }
    let frame = 0, timer = 0;
    const finish = () => {
      wake = null;
      cancelAnimationFrame(frame);
      clearTimeout(timer);
      resolve();
    };
    if (ms < 0) frame = requestAnimationFrame(finish);
    else timer = setTimeout(finish, ms);
    wake = finish;
  });

  // The program wrote a file: the storage follows, one update after another.
  // A page that is going gets no more turns of its own: there the file goes
  // into IndexedDB within this one (put as IDBFS keeps it), for the browser
  // to finish if it still will.
  let leaving = false;
  page.storeFiles = () => {
    if (leaving) storeProgressNow();
    storing = storing.then(() => new Promise(resolve => FS.syncfs(false, error => {
      if (error) console.error('alkash-street: the progress was not stored:', error);
      resolve();
    })));
    return storing;
  };
  function storeProgressNow() {
    try {
      const db = IDBFS.dbs[PROGRESS], save = PROGRESS + '/Save';
      if (!db || !exists(save)) return;
      const stat = FS.stat(save);
      const transaction = db.transaction(['FILE_DATA'], 'readwrite');
      transaction.objectStore('FILE_DATA').put(
          {timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(save)}, save);
      if (transaction.commit) transaction.commit();
    } catch (error) {
      console.error('alkash-street: the progress was not stored:', error);
    }
  }

  page.programEnded = () => {
    running = false;
    storing.then(() => {
      if (resetRequested) return startOver();
      showMessage('The game has ended.', true);
    });
  };

  // Asks the running program to end as its window's close would.
  function endProgram() {
    page.endRequested = true;
    if (wake) wake();
  }
  // Leaving, closing or reloading the page ends the game: its progress is
  // written then. The browser may close the page before the storage has it.
  addEventListener('pagehide', () => {
    if (!running) return;
    leaving = true;
    endProgram();
  });

  // ------------------------------------------------------------ progress
  const PROGRESS = '/progress';
  function exists(path) {
    try { FS.lstat(path); return true; } catch (e) { return false; }
  }
  // Starting over keeps the old progress file beside the new one, as the
  // launcher's --reset-progress does.
  function startOver() {
    const save = PROGRESS + '/Save';
    if (exists(save)) {
      let n = 1, backup = save + '.old';
      while (exists(backup)) backup = save + '.old-' + (n++);
      FS.rename(save, backup);
    }
    page.storeFiles().then(() => {
      const url = new URL(location.href);
      url.searchParams.delete('level');
      location.href = url.toString();
    });
  }
  $('reset').onclick = () => {
    resetRequested = true;
    if (running) endProgram();
    else if (document.body.dataset.state === 'ended') startOver();
  };

  // The game's folder: the shipped data with "Save" the player's own, kept
  // in the storage and seeded once from the shipped one. ?level=N plays the
  // shipped level N as level 1 in a folder of its own, with a progress file
  // of its own: the player's progress is left alone.
  function prepareFolder() {
    const level = params.get('level');
    if (level !== null) {
      if (!/^[0-9]+$/.test(level) || !exists('/data/level' + parseInt(level, 10))) {
        throw new Error('There is no level ' + level + ' in the game.');
      }
      FS.mkdir('/level');
      for (const entry of FS.readdir('/data')) {
        if (entry === '.' || entry === '..' || entry === 'Save' || entry === 'level1') continue;
        FS.symlink('/data/' + entry, '/level/' + entry);
      }
      FS.writeFile('/level/level1', FS.readFile('/data/level' + parseInt(level, 10)));
      FS.writeFile('/level/Save', '1\r\n');
      FS.chdir('/level');
      const note = $('level-note');
      note.textContent = 'Playing level ' + level + ' on its own; your progress is left alone.';
      note.hidden = false;
      return;
    }
    const save = PROGRESS + '/Save';
    if (!exists(save)) {
      FS.writeFile(save, FS.readFile('/data/Save'));
      page.storeFiles();
    }
    FS.unlink('/data/Save');
    FS.symlink(save, '/data/Save');
    FS.chdir('/data');
  }

  // ------------------------------------------------------------ touch keys
  // On a touch screen the arrows and Escape are buttons, pressed and let go
  // as the keys would be.
  function sendKey(button, type) {
    dispatchEvent(new KeyboardEvent(type, {
      key: button.dataset.key, code: button.dataset.code,
      keyCode: Number(button.dataset.keycode), which: Number(button.dataset.keycode),
      bubbles: true, cancelable: true,
    }));
  }
  if (navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches) {
    $('touch').hidden = false;
    for (const button of $('touch').querySelectorAll('button')) {
      let held = false;
      const press = e => { e.preventDefault(); if (!held) { held = true; sendKey(button, 'keydown'); } };
      const release = e => { e.preventDefault(); if (held) { held = false; sendKey(button, 'keyup'); } };
      button.addEventListener('pointerdown', press);
      button.addEventListener('pointerup', release);
      button.addEventListener('pointercancel', release);
      button.addEventListener('pointerleave', release);
    }
  }

  // ------------------------------------------------------------ loading
  function failed(what) {
    const during = running ? 'The game stopped: ' : 'The game could not be loaded: ';
    running = false;
    showMessage(during + what + '. Reload the page to try again.');
  }
  window.Module = {
    canvas: canvas,
    alkash: page,
    print: text => console.log(text),
    printErr: text => console.error(text),
    setStatus: text => {
      const m = /\((\d+(?:\.\d+)?)\/(\d+)\)/.exec(text || '');
      if (m) $('progress').value = Number(m[1]) / Number(m[2]);
      if (text) $('loading-text').textContent = text.replace(/\s*\(.*\)$/, '…');
    },
    preRun: [() => {
      FS.mkdir(PROGRESS);
      FS.mount(IDBFS, {}, PROGRESS);
      Module.addRunDependency('progress');
      FS.syncfs(true, error => {
        if (error) console.error('alkash-street: the stored progress could not be read:', error);
        Module.removeRunDependency('progress');
      });
    }],
    onRuntimeInitialized: () => {
      try {
        prepareFolder();
      } catch (error) {
        Module.noInitialRun = true;
        failed(error.message);
        throw error;
      }
      $('loading').hidden = true;
      document.body.dataset.state = 'running';
      running = true;
      canvas.focus();
    },
    onAbort: what => failed(String(what)),
  };
  // A script that fails while loading leaves no blank page behind.
  addEventListener('error', event => {
    if (!running && $('message').hidden) failed(event.message || 'a script failed');
  });
  const script = document.createElement('script');
  script.src = 'main.js';
  script.onerror = () => failed('main.js did not arrive');
  document.body.appendChild(script);
})();
