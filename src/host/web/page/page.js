// The page's side of the viewer: what the person does, queued as events for the program's idle
// (page_bridge.h has their kinds and fields), and what the program shows (frames, pages, the
// buzzer, the end). Files the person opens are written into drive A:'s \ECHODATA\ in the
// module's in-memory file system; nothing leaves the browser.
'use strict';

(function () {
  const kind = {
    keyDown: 1, keyUp: 2, text: 3, focusLost: 4, mouseMove: 5, mouseButtons: 6, mouseLeft: 7,
    saveScreen: 8, restart: 9, showAsDumps: 10,
  };
  const kWidth = 640;
  const kHeight = 400;
  const kDataFolder = '/a/ECHODATA';
  // What the page holds of opened files at most: 1024 images of 64 KB.
  const kMostBytes = 64 * 1024 * 1024;

  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d');
  const image = context.createImageData(kWidth, kHeight);
  const ime = document.getElementById('ime');
  const statusLine = document.getElementById('status');
  const queue = [];
  let wake = null;
  let running = true;
  let audio = null;
  let tone = null;
  let sounding = false;
  let screenshots = 0;
  let pages = 0;

  // What the browser tests read: when the first frame came, and whether the script has ended.
  const state = { firstFrameMs: null, frames: 0, scriptDone: false, switchedOff: null,
                  lastFrameMs: null, pagesPrinted: 0, lastPage: null, quiet: false, heldKeys: 0,
                  get queued() { return queue.length; } };

  function push(event) {
    queue.push(Object.assign({ text: '', a: 0, b: 0, c: 0 }, event));
    if (wake) {
      const resume = wake;
      wake = null;
      resume();
    }
  }

  function setStatus(text) {
    statusLine.textContent = text;
  }

  // The screen, scaled to fit as the window does: whole multiples of 640 x 400 from its own size
  // up, square pixels; with 4:3 the monitor's shape, smoothed.
  function fit() {
    const box = canvas.parentElement;
    const aspect = box.classList.contains('aspect');
    const height = aspect ? 480 : kHeight;
    let scale = Math.min(box.clientWidth / kWidth, box.clientHeight / height);
    if (!aspect && scale >= 1) {
      scale = Math.floor(scale);
    }
    canvas.style.width = Math.max(1, Math.round(kWidth * scale)) + 'px';
    canvas.style.height = Math.max(1, Math.round(height * scale)) + 'px';
  }

  function startAudio() {
    if (audio || !window.AudioContext) {
      return;
    }
    audio = new AudioContext();
    tone = audio.createGain();
    tone.gain.value = 0;
    tone.connect(audio.destination);
    const oscillator = audio.createOscillator();
    oscillator.type = 'square';
    oscillator.frequency.value = 2000;  // the PC-98's buzzer
    oscillator.connect(tone);
    oscillator.start();
    updateTone();
  }

  function updateTone() {
    if (tone) {
      const on = sounding && !document.getElementById('mute').checked;
      tone.gain.setValueAtTime(on ? 0.05 : 0, audio.currentTime);
    }
  }

  function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  }

  function rgbaOf(pixels, target) {
    // 0x00RRGGBB words, little-endian: B, G, R, 0 in memory.
    for (let i = 0, j = 0; i < pixels.length; i += 4, j += 4) {
      target[j] = pixels[i + 2];
      target[j + 1] = pixels[i + 1];
      target[j + 2] = pixels[i];
      target[j + 3] = 255;
    }
  }

  // ---- what the program calls (page_bridge.cpp) ----
  const page = {
    takeEvent() {
      return queue.length ? queue.shift() : null;
    },
    waitForEvent(ms, quiet) {
      if (queue.length) {
        return Promise.resolve();
      }
      state.quiet = quiet;
      return new Promise((resolve) => {
        const timer = setTimeout(() => { wake = null; state.quiet = false; resolve(); }, ms);
        wake = () => { clearTimeout(timer); state.quiet = false; resolve(); };
      });
    },
    showFrame(pixels) {
      rgbaOf(pixels, image.data);
      context.putImageData(image, 0, 0);
      state.frames += 1;
      state.lastFrameMs = performance.now();
      if (state.firstFrameMs === null) {
        state.firstFrameMs = state.lastFrameMs;
      }
    },
    saveScreen(pixels) {
      const shot = document.createElement('canvas');
      shot.width = kWidth;
      shot.height = kHeight;
      const shotContext = shot.getContext('2d');
      const data = shotContext.createImageData(kWidth, kHeight);
      rgbaOf(pixels, data.data);
      shotContext.putImageData(data, 0, 0);
      screenshots += 1;
      const name = 'screenshot-' + String(screenshots).padStart(3, '0') + '.png';
      shot.toBlob((blob) => download(blob, name), 'image/png');
      setStatus('screenshot ' + name);
    },
    showPage(dots, height) {
      const sheet = document.createElement('canvas');
      sheet.width = kWidth;
      sheet.height = height;
      const sheetContext = sheet.getContext('2d');
      const data = sheetContext.createImageData(kWidth, height);
      for (let i = 0; i < dots.length; ++i) {
        const shade = dots[i] ? 0 : 255;  // black on white, as the native page PNG
        data.data[4 * i] = data.data[4 * i + 1] = data.data[4 * i + 2] = shade;
        data.data[4 * i + 3] = 255;
      }
      sheetContext.putImageData(data, 0, 0);
      pages += 1;
      const name = 'page-' + String(pages).padStart(3, '0');
      const figure = document.createElement('figure');
      const picture = document.createElement('img');
      picture.src = sheet.toDataURL('image/png');
      picture.alt = 'printed ' + name;
      figure.style.setProperty('--page-height', (height / 60) + 'in');
      const caption = document.createElement('figcaption');
      const save = document.createElement('a');
      save.href = picture.src;
      save.download = name + '.png';
      save.textContent = name + '.png';
      const print = document.createElement('button');
      print.textContent = 'Print';
      print.addEventListener('click', () => printPage(figure, height));
      caption.append(save, ' ', print);
      figure.append(picture, caption);
      document.getElementById('pages').prepend(figure);
      state.pagesPrinted = pages;
      state.lastPage = { width: kWidth, height, png: picture.src };
      setStatus('printed ' + name + ' (below the screen: download it, or print it to paper or PDF)');
    },
    buzzer(on) {
      sounding = on;
      updateTone();
    },
    setStatus,
    keyScript() {
      const hash = location.hash;
      const at = hash.indexOf('keys=');
      if (at < 0) {
        return null;
      }
      return decodeURIComponent(hash.slice(at + 5).replace(/\+/g, ' '));
    },
    scriptDone() {
      state.scriptDone = true;
    },
    heldKeys(count) {
      state.heldKeys = count;
    },
    switchedOff(status) {
      running = false;
      sounding = false;
      updateTone();
      state.switchedOff = status;
      document.getElementById('exit-status').textContent = status ? ' (status ' + status + ')' : '';
      document.getElementById('switched-off').hidden = false;
    },
  };

  function printPage(figure, height) {
    let size = document.getElementById('print-size');
    if (!size) {
      size = document.createElement('style');
      size.id = 'print-size';
      document.head.append(size);
    }
    size.textContent = '@page { size: 8in ' + (height / 60) + 'in; margin: 0; }';
    figure.classList.add('printing');
    window.print();
    figure.classList.remove('printing');
  }

  // ---- the person's keys ----
  function letterOf(event) {
    return /^[a-zA-Z]$/.test(event.key) ? event.key.toLowerCase().charCodeAt(0) : 0;
  }

  // Keys typed into the page's own controls (a focused button) stay theirs.
  function ownControl(event) {
    return event.target instanceof Element && event.target.closest('.controls') !== null;
  }

  document.addEventListener('keydown', (event) => {
    if (!running || ownControl(event)) {
      return;
    }
    startAudio();
    if (event.altKey) {
      // The page's own keys, as the window's Alt keys.
      if (event.code === 'KeyS' && !event.repeat) {
        push({ kind: kind.saveScreen });
      }
      event.preventDefault();
      return;
    }
    if (event.isComposing || event.keyCode === 229) {
      return;  // the input method's, until it gives its text
    }
    push({ kind: kind.keyDown, text: event.code, a: event.repeat ? 1 : 0,
           b: event.ctrlKey ? 1 : 0, c: letterOf(event) });
    if ([...event.key].length === 1 && !event.ctrlKey && !event.metaKey) {
      push({ kind: kind.text, text: event.key });
    }
    event.preventDefault();
  });
  document.addEventListener('keyup', (event) => {
    if (!running || event.isComposing) {
      return;
    }
    push({ kind: kind.keyUp, text: event.code });
    event.preventDefault();
  });
  // An input method's text: what it composed, or what it inserted without a composition (a
  // character palette, dictation). The keys' own text never reaches the box: their key-downs are
  // taken above.
  ime.addEventListener('compositionend', (event) => {
    if (running && event.data) {
      push({ kind: kind.text, text: event.data });
    }
    ime.value = '';
  });
  ime.addEventListener('input', (event) => {
    if (running && !event.isComposing && event.inputType === 'insertText' && event.data) {
      push({ kind: kind.text, text: event.data });
    }
    if (!event.isComposing) {
      ime.value = '';
    }
  });
  window.addEventListener('blur', () => push({ kind: kind.focusLost }));
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) {
      push({ kind: kind.focusLost });
    }
  });

  // ---- the mouse, as keys and motion as in the window ----
  function dotOf(event) {
    const rect = canvas.getBoundingClientRect();
    return [Math.floor((event.clientX - rect.left) * kWidth / rect.width),
            Math.floor((event.clientY - rect.top) * kHeight / rect.height)];
  }
  canvas.addEventListener('mousemove', (event) => {
    const [x, y] = dotOf(event);
    push({ kind: kind.mouseMove, a: x, b: y });
  });
  function buttons(event) {
    push({ kind: kind.mouseButtons, a: event.buttons & 1 ? 1 : 0, b: event.buttons & 2 ? 1 : 0 });
  }
  canvas.addEventListener('mousedown', (event) => {
    startAudio();
    ime.focus({ preventScroll: true });
    buttons(event);
    event.preventDefault();
  });
  canvas.addEventListener('mouseup', buttons);
  canvas.addEventListener('mouseleave', () => push({ kind: kind.mouseLeft }));
  canvas.addEventListener('contextmenu', (event) => event.preventDefault());

  // ---- the buttons ----
  for (const button of document.querySelectorAll('.keys button')) {
    button.addEventListener('click', () => {
      startAudio();
      push({ kind: kind.keyDown, text: button.dataset.code });
      push({ kind: kind.keyUp, text: button.dataset.code });
      ime.focus({ preventScroll: true });
    });
  }
  document.getElementById('save-screen').addEventListener('click', () => push({ kind: kind.saveScreen }));
  document.getElementById('mute').addEventListener('change', updateTone);
  document.getElementById('aspect').addEventListener('change', (event) => {
    canvas.parentElement.classList.toggle('aspect', event.target.checked);
    fit();
  });
  document.getElementById('restart').addEventListener('click', () => {
    document.getElementById('switched-off').hidden = true;
    state.switchedOff = null;
    running = true;
    push({ kind: kind.restart });
    ime.focus({ preventScroll: true });
  });
  window.addEventListener('resize', fit);

  // ---- the person's files, as drive A:'s \ECHODATA\ ----
  function removeTree(FS, path) {
    for (const name of FS.readdir(path)) {
      if (name === '.' || name === '..') {
        continue;
      }
      const child = path + '/' + name;
      if (FS.isDir(FS.stat(child).mode)) {
        removeTree(FS, child);
        FS.rmdir(child);
      } else {
        FS.unlink(child);
      }
    }
  }

  // files: [relative path under \ECHODATA\, File]. They replace what the folder held.
  async function openFiles(files) {
    const FS = window.Module.FS;
    const bytes = files.reduce((sum, [, file]) => sum + file.size, 0);
    if (bytes > kMostBytes) {
      setStatus('Not opened: ' + files.length + ' files of ' + Math.round(bytes / 1048576) +
                ' MB; the page holds at most ' + kMostBytes / 1048576 + ' MB (1024 images).');
      return;
    }
    const contents = await Promise.all(files.map(([, file]) => file.arrayBuffer()));
    if (keep.checked && window.indexedDB) {
      await keepFiles(files, contents);
    }
    removeTree(FS, kDataFolder);
    files.forEach(([path, file], i) => {
      let folder = kDataFolder;
      const parts = path.split('/').filter((part) => part !== '');
      for (const part of parts.slice(0, -1)) {
        folder += '/' + part;
        if (!FS.analyzePath(folder).exists) {
          FS.mkdir(folder);
        }
      }
      const target = folder + '/' + parts[parts.length - 1];
      FS.writeFile(target, new Uint8Array(contents[i]));
      FS.utime(target, file.lastModified, file.lastModified);
    });
    setStatus('Opened ' + files.length + ' file' + (files.length === 1 ? '' : 's') +
              ' as A:\\ECHODATA\\ (' +
              (keep.checked ? 'kept in this browser too' : 'held in this page only') + ').');
    state.opened = (state.opened || 0) + 1;
    ime.focus({ preventScroll: true });  // the keys go to the screen again
  }

  // ---- kept between visits, when the person asks: the opened files in IndexedDB ----
  const keep = document.getElementById('keep');
  keep.checked = localStorage.getItem('yomitas.keep') === 'yes';

  function keptStore(mode, work) {
    return new Promise((resolve, reject) => {
      const request = indexedDB.open('yomitas', 1);
      request.onupgradeneeded = () => request.result.createObjectStore('opened');
      request.onerror = () => reject(request.error);
      request.onsuccess = () => {
        const db = request.result;
        const transaction = db.transaction('opened', mode);
        const result = work(transaction.objectStore('opened'));
        transaction.oncomplete = () => { db.close(); resolve(result && result.result); };
        transaction.onerror = () => { db.close(); reject(transaction.error); };
      };
    });
  }

  async function keepFiles(files, contents) {
    const kept = files.map(([path, file], i) => ({ path, lastModified: file.lastModified,
                                                   bytes: contents[i] }));
    await keptStore('readwrite', (store) => store.put(kept, 'files'));
  }

  async function restoreKept() {
    if (!keep.checked || !window.indexedDB) {
      return;
    }
    const kept = await keptStore('readonly', (store) => store.get('files'));
    if (kept && kept.length) {
      await openFiles(kept.map((k) => [k.path, new File([k.bytes], k.path.split('/').pop(),
                                                         { lastModified: k.lastModified })]));
      setStatus('Opened the ' + kept.length + ' kept file' + (kept.length === 1 ? '' : 's') +
                ' as A:\\ECHODATA\\ (kept in this browser; "Forget kept files" removes them).');
    }
  }

  keep.addEventListener('change', () => {
    localStorage.setItem('yomitas.keep', keep.checked ? 'yes' : 'no');
  });
  document.getElementById('forget').addEventListener('click', async () => {
    if (window.indexedDB) {
      await keptStore('readwrite', (store) => store.clear());
    }
    keep.checked = false;
    localStorage.setItem('yomitas.keep', 'no');
    setStatus('No files are kept in this browser.');
    state.forgotten = (state.forgotten || 0) + 1;
  });

  document.getElementById('open-files').addEventListener('change', (event) => {
    openFiles([...event.target.files].map((file) => [file.name, file]));
    event.target.value = '';
  });
  document.getElementById('open-folder').addEventListener('change', (event) => {
    // The folder itself becomes \ECHODATA\, as `yomitas FOLDER` shows it.
    openFiles([...event.target.files].map(
        (file) => [file.webkitRelativePath.split('/').slice(1).join('/'), file]));
    event.target.value = '';
  });

  function entryFile(entry) {
    return new Promise((resolve, reject) => entry.file(resolve, reject));
  }
  async function folderEntries(entry) {
    const reader = entry.createReader();
    const all = [];
    for (;;) {
      const some = await new Promise((resolve, reject) => reader.readEntries(resolve, reject));
      if (some.length === 0) {
        return all;
      }
      all.push(...some);
    }
  }
  async function walk(entry, prefix, out) {
    if (entry.isFile) {
      out.push([prefix + entry.name, await entryFile(entry)]);
    } else if (entry.isDirectory) {
      for (const child of await folderEntries(entry)) {
        await walk(child, prefix + entry.name + '/', out);
      }
    }
  }
  document.addEventListener('dragover', (event) => event.preventDefault());
  document.addEventListener('drop', async (event) => {
    event.preventDefault();
    const entries = [...event.dataTransfer.items].map((item) => item.webkitGetAsEntry())
                                                 .filter((entry) => entry);
    const files = [];
    if (entries.length === 1 && entries[0].isDirectory) {
      // One folder dropped: it becomes \ECHODATA\, as `yomitas FOLDER`.
      for (const child of await folderEntries(entries[0])) {
        await walk(child, '', files);
      }
    } else if (entries.length > 0) {
      for (const entry of entries) {
        await walk(entry, '', files);
      }
    } else {
      files.push(...[...event.dataTransfer.files].map((file) => [file.name, file]));
    }
    if (files.length > 0) {
      openFiles(files);
    }
  });

  window.yomitasPage = { state, showAsDumps: () => push({ kind: kind.showAsDumps }) };
  // Before the program starts: the bundled samples dated as their files are.
  function dateSamples() {
    const FS = window.Module.FS;
    for (const [name, seconds] of Object.entries(window.yomitasSampleDates || {})) {
      const path = kDataFolder + '/' + name;
      if (FS.analyzePath(path).exists) {
        FS.utime(path, seconds * 1000, seconds * 1000);
      }
    }
  }
  window.Module = {
    page, canvas,
    onRuntimeInitialized: () => {
      dateSamples();
      // Read while the program starts; they replace the samples as files opened by hand do.
      restoreKept().catch((error) => setStatus('Kept files not read: ' + error));
    },
  };
  fit();
  ime.focus({ preventScroll: true });
})();
