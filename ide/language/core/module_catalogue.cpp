// The module documentation catalogue: 21 modules (the last, _NativeStd, holds
// the global standard functions) with 242 functions, 56 constants, 58
// properties and one sub-module, in catalogue order. Names, kinds, order,
// parameter texts and return classes are fixed; an empty description is one
// still to be written.
#include "ide/language/core/module_info.h"

// Registers every module in sequence. Each braced block creates one module with AddModule, then
// adds its members to the returned node m, so members land under the module they follow and in
// call order. The braces end m's scope, so the next block declares its own m and cannot add to the
// previous module by mistake.
void TModuleInfoManager::BuildCatalogue() {
  {
    // Module descriptions are filled in here while most member descriptions are the empty string.
    // In each AddFunction call the third argument is the parameter text and the fourth is the
    // description.
    TSymbolNode* m = AddModule("Display", "Functions and properties to manage the screen, background, and rendering modes.");
    AddFunction(m, "open", "(width, height)", "");
    AddFunction(m, "close", "()", "");
    AddFunction(m, "update", "()", "");
    AddFunction(m, "loadBG", "(filename)", "");
    // loadTFT has two entries with different parameter texts. An overload is a separate call under
    // the same name, kept in this order, rather than one combined text.
    AddFunction(m, "loadTFT", "(filename)", "");
    AddFunction(m, "loadTFT", "(x, y, filename)", "");
    AddFunction(m, "mode", "(mode)", "");
    AddFunction(m, "orientation", "(mode)", "");
    // draw is added to Display as a sub-module with only a description, and this block adds no
    // members under it. It is a separate entry from the Draw module built further down.
    AddSubModule(m, "draw", "Sub-module containing primitive drawing commands (shapes, text, bitmaps).");
    // width and height are constants of Display, while viewWidth and viewHeight below are
    // properties. The kind of each member comes only from which Add call is used.
    AddConstant(m, "width", "");
    AddConstant(m, "height", "");
    // backlight comes after the constants, so members are not grouped by kind, and the catalogue
    // keeps this interleaved order.
    AddFunction(m, "backlight", "(on)", "");
    AddProperty(m, "viewWidth", "");
    AddProperty(m, "viewHeight", "");
    AddProperty(m, "posBG", "");
    AddProperty(m, "showBG", "");
    AddProperty(m, "autoClear", "");
  }
  {
    TSymbolNode* m = AddModule("File", "File and directory management: open, read, write, copy, rename, delete.");
    // The fifth argument is a return class, and calls without it give none. open's "File" is the
    // same name as the File type in the native type catalogue, which lists methods such as
    // readLine and isEOF.
    AddFunction(m, "open", "(path, mode)", "", "File");
    AddFunction(m, "exists", "(path)", "");
    AddFunction(m, "size", "(path)", "");
    AddFunction(m, "isDir", "(path)", "");
    AddFunction(m, "delete", "(path)", "");
    AddFunction(m, "rename", "(oldPath, newPath)", "");
    AddFunction(m, "copy", "(srcPath, dstPath)", "");
    AddFunction(m, "mkDir", "(path)", "");
    AddFunction(m, "rmDir", "(path)", "");
    AddFunction(m, "setUnit", "(unit)", "");
    AddFunction(m, "getUnit", "()", "");
  }
  {
    TSymbolNode* m = AddModule("JSON", "Funciones para manejar y manipular datos JSON.");
    AddFunction(m, "parse", "(jsonString)", "");
    AddFunction(m, "stringify", "(data)", "");
    // stringify has two entries, and the one-argument form comes first.
    AddFunction(m, "stringify", "(data, indent)", "");
  }
  {
    TSymbolNode* m = AddModule("Math", "Common mathematical functions and constants.");
    // abs, round and sqrt here share names with global functions in _NativeStd at the end. They
    // are separate entries under different modules, each with its own parameter text.
    AddFunction(m, "abs", "(x)", "");
    AddFunction(m, "sqrt", "(x)", "");
    // average, max and min share the parameter text "(...)" rather than naming their arguments.
    AddFunction(m, "average", "(...)", "");
    AddFunction(m, "floor", "(x)", "");
    AddFunction(m, "round", "(x)", "");
    AddFunction(m, "ceil", "(x)", "");
    AddFunction(m, "max", "(...)", "");
    AddFunction(m, "min", "(...)", "");
    AddFunction(m, "sin", "(x)", "");
    AddFunction(m, "cos", "(x)", "");
    AddFunction(m, "tan", "(x)", "");
    AddFunction(m, "pow", "(base, power)", "");
    AddFunction(m, "sign", "(x)", "");
    AddFunction(m, "signCopy", "(x, y)", "");
    AddFunction(m, "rotateBatch", "(mat, points)", "");
    // Math lists its seven constants after all its functions.
    AddConstant(m, "PI", "");
    AddConstant(m, "E", "");
    AddConstant(m, "LOG2E", "");
    AddConstant(m, "LOG10E", "");
    AddConstant(m, "SQRT2", "");
    AddConstant(m, "LN2", "");
    AddConstant(m, "LN10", "");
  }
  {
    TSymbolNode* m = AddModule("Draw", "Functions for drawing graphic primitives, text, and bitmaps on the screen.");
    AddFunction(m, "line", "(x1, y1, x2, y2)", "");
    // Optional parameters in Draw are written in square brackets inside the parameter text, as
    // with fill here, rotation in bitmap and the bracketed tileset and emptyTile in tilemap.
    AddFunction(m, "circle", "(x, y, radius, [fill])", "");
    AddFunction(m, "ellipse", "(x, y, rx, ry, [fill])", "");
    AddFunction(m, "rect", "(x, y, w, h, [fill])", "");
    AddFunction(m, "polygon", "(vertices, [fill])", "");
    AddFunction(m, "setPixel", "(x, y)", "");
    // setPixel is listed twice: a coordinate form and a form taking a list.
    AddFunction(m, "setPixel", "(list)", "");
    AddFunction(m, "getPixel", "(x, y)", "");
    AddFunction(m, "cls", "([color])", "");
    AddFunction(m, "text", "(x, y, text, [color])", "");
    AddFunction(m, "bitmap", "(x, y, bitmap, [rotation])", "");
    AddFunction(m, "bitmapOpaque", "(x, y, bitmap, [rotation])", "");
    AddFunction(m, "bitmapBatch", "(bitmap, positions_array)", "");
    AddFunction(m, "sprite", "(spriteOrList)", "");
    AddFunction(m, "bytes", "(x, y, w, h, bytesData, palette)", "");
    AddFunction(m, "gridBitmap", "(grid, value, bitmap, x0, y0, stepX, stepY)", "");
    AddFunction(m, "tilemap", "(grid, [tileset, emptyTile])", "");
    AddFunction(m, "scene", "(scene)", "");
    // color and colorBG are properties placed between functions, and font follows them as a
    // function.
    AddProperty(m, "color", "");
    AddProperty(m, "colorBG", "");
    AddFunction(m, "font", "([index])", "");
  }
  {
    TSymbolNode* m = AddModule("Bytes", "Module for handling raw byte buffers and binary data manipulation.");
    // new and clone name "Bytes", the module's own name, as their return class. The other Bytes
    // functions give none.
    AddFunction(m, "new", "(size)", "", "Bytes");
    AddFunction(m, "clone", "(bytes)", "", "Bytes");
    AddFunction(m, "fill", "(value)", "");
    AddFunction(m, "read", "(offset)", "");
    AddFunction(m, "write", "(offset, value)", "");
    AddFunction(m, "read16", "(offset)", "");
    AddFunction(m, "write16", "(offset, value)", "");
    AddFunction(m, "read32", "(offset)", "");
    AddFunction(m, "write32", "(offset, value)", "");
    AddFunction(m, "size", "()", "");
  }
  {
    TSymbolNode* m = AddModule("Bitmap", "Functions for manipulating and creating bitmap images.");
    // load has two entries, the second adding tcolor. Both entries and new return "Bitmap", the
    // same name as the native Bitmap type whose width, height, bpp, size and tcolor methods are
    // listed there.
    AddFunction(m, "load", "(filename)", "", "Bitmap");
    AddFunction(m, "load", "(filename, tcolor)", "", "Bitmap");
    AddFunction(m, "new", "(width, height, color)", "", "Bitmap");
    AddFunction(m, "writeHeader", "(file, width, height, bpp)", "");
    AddFunction(m, "writeLine", "(file, pixelList)", "");
  }
  {
    TSymbolNode* m = AddModule("Sprite", "Management of animated sprites, including physics, collisions, and frame-based animations.");
    // All three constructors name "Sprite" as their return class. new is listed twice, once
    // without a position and once with x and y in front.
    AddFunction(m, "load", "(path)", "", "Sprite");
    AddFunction(m, "new", "(bitmapOrSprite)", "", "Sprite");
    AddFunction(m, "new", "(x, y, bitmapOrSprite)", "", "Sprite");
    // Sprite's six constants sit between the constructors and the instance functions, not at the
    // end of the block.
    AddConstant(m, "VISUAL", "");
    AddConstant(m, "STATIC", "");
    AddConstant(m, "DYNAMIC", "");
    AddConstant(m, "KINEMATIC", "");
    AddConstant(m, "RECTANGLE", "");
    AddConstant(m, "CIRCLE", "");
    AddFunction(m, "nextFrame", "()", "");
    AddFunction(m, "addImage", "(bitmap)", "");
    AddFunction(m, "hits", "(other)", "");
    AddFunction(m, "hitsGrid", "(gridmap, [tiles])", "");
    AddFunction(m, "mem", "()", "");
    AddFunction(m, "onGround", "()", "");
    AddFunction(m, "onCollision", "(callback, [minImpulse])", "");
    AddFunction(m, "applyForce", "(x, y)", "");
    AddFunction(m, "applyImpulse", "(x, y)", "");
    // Sprite's properties, from x to height, close the block. width and height are properties
    // here, while GridMap lists width and height as functions.
    AddProperty(m, "x", "");
    AddProperty(m, "y", "");
    AddProperty(m, "pos", "");
    AddProperty(m, "angle", "");
    AddProperty(m, "spin", "");
    AddProperty(m, "pivot", "");
    AddProperty(m, "active", "");
    AddProperty(m, "flipX", "");
    AddProperty(m, "flipY", "");
    AddProperty(m, "frame", "");
    AddProperty(m, "frames", "");
    AddProperty(m, "frameRate", "");
    AddProperty(m, "loop", "");
    AddProperty(m, "yoyo", "");
    AddProperty(m, "dir", "");
    AddProperty(m, "bodyType", "");
    AddProperty(m, "velocity", "");
    AddProperty(m, "vx", "");
    AddProperty(m, "vy", "");
    AddProperty(m, "force", "");
    AddProperty(m, "acceleration", "");
    AddProperty(m, "friction", "");
    AddProperty(m, "mass", "");
    AddProperty(m, "elasticity", "");
    AddProperty(m, "rotates", "");
    AddProperty(m, "angularVel", "");
    AddProperty(m, "angularDamping", "");
    AddProperty(m, "gravityScale", "");
    AddProperty(m, "damping", "");
    AddProperty(m, "category", "");
    AddProperty(m, "collideWith", "");
    AddProperty(m, "bullet", "");
    AddProperty(m, "collider", "");
    AddProperty(m, "colliderType", "");
    AddProperty(m, "width", "");
    AddProperty(m, "height", "");
  }
  {
    TSymbolNode* m = AddModule("GPIO", "Functions to control and monitor GPIO pins.");
    AddFunction(m, "pinmode", "(pin, mode)", "");
    AddFunction(m, "write", "(pin, value)", "");
    AddFunction(m, "read", "(pin)", "");
    AddFunction(m, "awrite", "(pin, value)", "");
    AddFunction(m, "aread", "(pin)", "");
    // resolution and frequency hold both call forms in one parameter text joined by "or". loadTFT
    // and setPixel use two entries instead.
    AddFunction(m, "resolution", "(bits) or (pin, bits)", "");
    AddFunction(m, "frequency", "(frequency) or (pin, frequency)", "");
    AddFunction(m, "getduty", "(pin)", "");
    AddFunction(m, "detach", "(pin)", "");
    AddFunction(m, "onInterrupt", "(pin, mode, callback)", "");
    AddFunction(m, "offInterrupt", "(pin)", "");
    // GPIO's ten constants follow all its functions.
    AddConstant(m, "INPUT", "");
    AddConstant(m, "OUTPUT", "");
    AddConstant(m, "PULLUP", "");
    AddConstant(m, "PULLDOWN", "");
    AddConstant(m, "OPEN_DRAIN", "");
    AddConstant(m, "RISING", "");
    AddConstant(m, "FALLING", "");
    AddConstant(m, "CHANGE", "");
    AddConstant(m, "ONLOW", "");
    AddConstant(m, "ONHIGH", "");
  }
  {
    TSymbolNode* m = AddModule("GC", "Functions for garbage collection and dynamic memory management.");
    AddFunction(m, "collect", "()", "");
    AddFunction(m, "isEnable", "()", "");
    AddFunction(m, "enable", "()", "");
    AddFunction(m, "disable", "()", "");
    // factor is the only GC function with a parameter, written in brackets.
    AddFunction(m, "factor", "([value])", "");
  }
  {
    TSymbolNode* m = AddModule("Http", "Provides functions to perform HTTP requests and handle server responses.");
    AddFunction(m, "get", "(url)", "");
    // A trailing optional parameter can also appear as "[, name]" inside the text, as in post here
    // and in around, dMap and nearest in GridMap. Those GridMap texts nest one bracket inside
    // another for two optional parameters.
    AddFunction(m, "post", "(url, body [, contentType])", "");
    AddFunction(m, "setHeader", "(key, value)", "");
    AddFunction(m, "clearHeaders", "()", "");
    AddFunction(m, "status", "()", "");
    AddFunction(m, "error", "()", "");
    AddFunction(m, "timeout", "([ms])", "");
  }
  {
    TSymbolNode* m = AddModule("MQTT", "MQTT publish, subscriptions and callbacks.");
    AddFunction(m, "publish", "(topic, payload)", "");
    AddFunction(m, "subscribe", "(topic)", "");
    AddFunction(m, "unsubscribe", "(topic)", "");
    AddFunction(m, "callback", "(callback)", "");
    AddFunction(m, "isConnect", "()", "");
    AddFunction(m, "pubinfo", "()", "");
  }
  {
    TSymbolNode* m = AddModule("GridMap", "Management of tile-based maps, including collisions, pathfinding, and line of sight.");
    // new, load, clone and dMap return "GridMap". clone takes no arguments here, while Bytes.clone
    // takes the buffer.
    AddFunction(m, "new", "(width, height)", "", "GridMap");
    AddFunction(m, "load", "(path)", "", "GridMap");
    AddFunction(m, "set", "(x, y, value)", "");
    AddFunction(m, "get", "(x, y)", "");
    AddFunction(m, "clear", "(value)", "");
    AddFunction(m, "clone", "()", "", "GridMap");
    AddFunction(m, "tSize", "([width, height])", "");
    AddFunction(m, "find", "(value)", "");
    AddFunction(m, "has", "(value)", "");
    AddFunction(m, "count", "(value)", "");
    // around carries two nested optional flags after the required coordinates.
    AddFunction(m, "around", "(x, y [, use8 [, allowWrap]])", "");
    AddFunction(m, "see", "(x1, y1, x2, y2, blocking)", "");
    AddFunction(m, "dMap", "(targets [, passables [, allowWrap]])", "", "GridMap");
    AddFunction(m, "path", "(sx, sy, gx, gy)", "");
    AddFunction(m, "nearest", "(targets, sx, sy [, passables [, allowWrap]])", "");
    AddFunction(m, "dir", "(x, y [, use8Dirs])", "");
    AddFunction(m, "hits", "(sprite)", "");
    // x and y are properties of GridMap, but width and height below are functions with "()". The
    // Add call and the parameter text decide how each is listed.
    AddProperty(m, "x", "");
    AddProperty(m, "y", "");
    AddFunction(m, "width", "()", "");
    AddFunction(m, "height", "()", "");
    AddFunction(m, "tEmpty", "([value])", "");
    // GridMap's remaining properties, from elasticity to platforms, close the block after its last
    // functions.
    AddProperty(m, "elasticity", "");
    AddProperty(m, "bouncy", "");
    AddProperty(m, "wrapX", "");
    AddProperty(m, "wrapY", "");
    AddProperty(m, "tileset", "");
    AddProperty(m, "solids", "");
    AddProperty(m, "platforms", "");
  }
  {
    TSymbolNode* m = AddModule("Timer", "Module for managing asynchronous timers and delayed callbacks.");
    // after and every share one parameter text, each with a bracketed userData.
    AddFunction(m, "after", "(ms, callback, [userData])", "");
    AddFunction(m, "every", "(ms, callback, [userData])", "");
    AddFunction(m, "clear", "(timerId)", "");
  }
  {
    TSymbolNode* m = AddModule("Input", "Handles keyboard and GPIO input mapping and state queries.");
    // map's parameter text contains "key/pin", a slash alternative inside one parameter rather
    // than a second entry.
    AddFunction(m, "map", "(actionId, key/pin)", "");
    AddFunction(m, "pressed", "(actionId)", "");
    AddFunction(m, "justPressed", "(actionId)", "");
    AddFunction(m, "released", "(actionId)", "");
    AddFunction(m, "update", "()", "");
  }
  {
    TSymbolNode* m = AddModule("I2C", "Module for communication with devices using the I2C (Inter-Integrated Circuit) protocol.");
    AddFunction(m, "init", "(port, sda, scl, freq)", "");
    AddFunction(m, "close", "(port)", "");
    AddFunction(m, "setTimeOut", "(port, ms)", "");
    AddFunction(m, "scan", "(port)", "");
    AddFunction(m, "write", "(port, address, data_list)", "");
    AddFunction(m, "read", "(port, address, length)", "");
    AddFunction(m, "transfer", "(port, address, write_data, read_len)", "");
    AddFunction(m, "writeReg", "(port, address, reg, value)", "");
    AddFunction(m, "readReg", "(port, address, reg)", "");
    AddFunction(m, "readReg16", "(port, address, reg, [littleEndian])", "");
    AddFunction(m, "writeReg16", "(port, address, reg, value, [littleEndian])", "");
    // PORT0 and PORT1 are I2C's only constants and are listed after its functions.
    AddConstant(m, "PORT0", "");
    AddConstant(m, "PORT1", "");
  }
  {
    TSymbolNode* m = AddModule("Scene", "Management of scenes, cameras, sprite physics, and world boundaries.");
    // Scene.new takes no arguments and returns "Scene".
    AddFunction(m, "new", "()", "", "Scene");
    // CLAMP, FREE and WRAP come right after new, before the sprite, camera and bounds functions.
    AddConstant(m, "CLAMP", "");
    AddConstant(m, "FREE", "");
    AddConstant(m, "WRAP", "");
    AddFunction(m, "setGridMap", "(gridmap)", "");
    AddFunction(m, "getGridMap", "()", "");
    AddFunction(m, "addSprite", "(sprite)", "");
    AddFunction(m, "removeSprite", "(sprite)", "");
    AddFunction(m, "clearSprites", "()", "");
    AddFunction(m, "spriteCount", "()", "");
    AddFunction(m, "setCamera", "(x, y)", "");
    AddFunction(m, "getCamera", "()", "");
    AddFunction(m, "follow", "(sprite, [smoothFactor])", "");
    AddFunction(m, "unfollow", "()", "");
    AddFunction(m, "setBounds", "(minX, minY, maxX, maxY)", "");
    AddFunction(m, "setBoundsFromGrid", "()", "");
    AddFunction(m, "clearBounds", "()", "");
    AddFunction(m, "cameraMode", "([modeX, modeY])", "");
    AddFunction(m, "update", "()", "");
    // stepRate is a property placed among functions. sleepAll follows it, and then come the
    // remaining properties.
    AddProperty(m, "stepRate", "");
    AddFunction(m, "sleepAll", "()", "");
    AddProperty(m, "gravity", "");
    AddProperty(m, "physics", "");
    AddProperty(m, "iters", "");
    AddProperty(m, "maxDelta", "");
    AddProperty(m, "sleeping", "");
  }
  {
    TSymbolNode* m = AddModule("Power", "Provides power management and low-power mode control functions.");
    AddFunction(m, "wakeOnTimer", "(microseconds)", "");
    AddFunction(m, "wakeOnPin", "(pin, level)", "");
    AddFunction(m, "wakeOnGPIO", "()", "");
    AddFunction(m, "sleep", "()", "");
    AddFunction(m, "wakeReason", "()", "");
    // Power's six constants follow its five functions.
    AddConstant(m, "WAKE_UNDEFINED", "");
    AddConstant(m, "WAKE_TIMER", "");
    AddConstant(m, "WAKE_EXT0", "");
    AddConstant(m, "WAKE_EXT1", "");
    AddConstant(m, "WAKE_GPIO", "");
    AddConstant(m, "WAKE_UART", "");
  }
  {
    TSymbolNode* m = AddModule("LED", "Module for controlling WS2812 / NeoPixel LED strips.");
    // new takes a pin and a count and returns "LED". It is the only LED function with a return
    // class.
    AddFunction(m, "new", "(pin, count)", "", "LED");
    // The six constants GRB through BGR come before the strip functions. setOrder below takes an
    // order argument.
    AddConstant(m, "GRB", "");
    AddConstant(m, "RGB", "");
    AddConstant(m, "BRG", "");
    AddConstant(m, "RBG", "");
    AddConstant(m, "GBR", "");
    AddConstant(m, "BGR", "");
    AddFunction(m, "setPixel", "(index, r, g, b)", "");
    AddFunction(m, "setHSV", "(index, h, s, v)", "");
    AddFunction(m, "getPixel", "(index)", "");
    AddFunction(m, "fill", "(r, g, b)", "");
    AddFunction(m, "fillHSV", "(h, s, v)", "");
    AddFunction(m, "setBrightness", "(value)", "");
    AddFunction(m, "clear", "()", "");
    AddFunction(m, "show", "()", "");
    AddFunction(m, "length", "()", "");
    AddFunction(m, "setOrder", "(order)", "");
    AddFunction(m, "close", "()", "");
  }
  {
    TSymbolNode* m = AddModule("Sound", "Generates tones, noise and PCM, and manages multi-channel audio playback.");
    AddFunction(m, "init", "()", "");
    AddFunction(m, "close", "()", "");
    // Optional groups are written as "[, a, b]" after the required parameters, as in tone and
    // pulse.
    AddFunction(m, "tone", "(channel, frequency, volume[, waveform, durationMs, priority])", "");
    AddFunction(m, "pulse", "(channel, frequency, volume, duty[, durationMs, priority])", "");
    // noise has two entries. The first ends in an optional group; the second adds mode and writes
    // every parameter as required.
    AddFunction(m, "noise", "(volume, period[, durationMs, priority])", "");
    AddFunction(m, "noise", "(volume, period, mode, durationMs, priority)", "");
    AddFunction(m, "fade", "(channel, targetVolume, durationMs)", "");
    AddFunction(m, "slideFreq", "(channel, targetFrequency, durationMs)", "");
    AddFunction(m, "slideDuty", "(channel, targetDuty, durationMs)", "");
    AddFunction(m, "slideNoise", "(targetPeriod, durationMs)", "");
    // vibrato, pwm and tremolo share the same parameter text, each with an optional delayMs.
    AddFunction(m, "vibrato", "(channel, depth, rateTenthsHz[, delayMs])", "");
    AddFunction(m, "pwm", "(channel, depth, rateTenthsHz[, delayMs])", "");
    AddFunction(m, "tremolo", "(channel, depth, rateTenthsHz[, delayMs])", "");
    AddFunction(m, "setRelease", "(channel, releaseMs)", "");
    AddFunction(m, "envelope", "(channel, attackMs, decayMs, sustainVolume, releaseMs)", "");
    AddFunction(m, "loadSample", "(sampleId, bytes, originalFreq)", "");
    AddFunction(m, "playSample", "(channel, sampleId, freq, loop)", "");
    AddFunction(m, "unloadSample", "(sampleId)", "");
    AddFunction(m, "loadMusic", "(bytesOrPath)", "");
    AddFunction(m, "unloadMusic", "()", "");
    // playMusic is the only music function with an optional parameter.
    AddFunction(m, "playMusic", "([loop])", "");
    AddFunction(m, "seekMusic", "(ms)", "");
    AddFunction(m, "stopMusic", "()", "");
    AddFunction(m, "pauseMusic", "()", "");
    AddFunction(m, "resumeMusic", "()", "");
    AddFunction(m, "setMusicVolume", "(volume)", "");
    AddFunction(m, "isMusicPlaying", "()", "");
    AddFunction(m, "stop", "(channel)", "");
    AddFunction(m, "stopAll", "()", "");
    AddFunction(m, "setVolume", "(channel, volume)", "");
    AddFunction(m, "setMasterVolume", "(volume)", "");
    AddFunction(m, "isPlaying", "(channel)", "");
    // Sound's constants, from SQUARE to SAMPLE_RATE, follow all its functions.
    AddConstant(m, "SQUARE", "");
    AddConstant(m, "TRIANGLE", "");
    AddConstant(m, "SAW", "");
    AddConstant(m, "PULSE", "");
    AddConstant(m, "SINE", "");
    AddConstant(m, "NOISE_WHITE", "");
    AddConstant(m, "NOISE_PERIODIC", "");
    AddConstant(m, "NOISE_SHORT", "");
    AddConstant(m, "NOISE_DARK", "");
    AddConstant(m, "S0", "");
    AddConstant(m, "S1", "");
    AddConstant(m, "MAX_VOLUME", "");
    AddConstant(m, "MAX_SAMPLES", "");
    AddConstant(m, "SAMPLE_RATE", "");
  }
  {
    // _NativeStd holds the global functions. Unlike the other modules, every entry added to it in
    // this block has a non-empty description.
    TSymbolNode* m = AddModule("_NativeStd", "Built-in standard library functions available globally.");
    AddFunction(m, "readLine", "()", "Reads a line of text from standard input and returns it as a string.");
    AddFunction(m, "clock", "()", "Returns the number of milliseconds elapsed since the VM started.");
    AddFunction(m, "pause", "(milliseconds)", "Pauses execution for the specified number of milliseconds.");
    AddFunction(m, "time", "([format])", "Returns the current date/time as a string. Optional format uses strftime patterns.");
    AddFunction(m, "int", "(value)", "Converts a number or boolean to an integer type.");
    AddFunction(m, "float", "(value)", "Converts a number or boolean to a float type.");
    AddFunction(m, "chr", "(code)", "Returns the ASCII character for the given integer code.");
    AddFunction(m, "abs", "(number)", "Returns the absolute value of a number (integer or float).");
    AddFunction(m, "round", "(number)", "Returns the rounded value of a number.");
    AddFunction(m, "sqrt", "(number)", "Returns the square root of a number.");
    AddFunction(m, "vlenght", "(x, y)", "Returns the length (magnitude) of a 2D vector.");
    AddFunction(m, "rgb", "(red, green, blue)", "Converts R, G, B components (0-255) into a color integer (0xRRGGBB).");
    AddFunction(m, "randomize", "(seed)", "Sets the seed for the random number generator.");
    // random's parameter text uses "|" between its alternative forms. This is a third way of
    // writing several call forms, besides "or" in one text and separate entries.
    AddFunction(m, "random", "([max] | [min, max])", "Generates a random number. No args: full 32-bit. One arg: 0 to max. Two args: min to max.");
    AddFunction(m, "len", "(value)", "Returns the length of a string, the number of elements in a list, or keys in a map.");
    AddFunction(m, "memUse", "()", "Returns the total memory currently allocated by the ZORV VM.");
    AddFunction(m, "memFree", "()", "Returns the available free memory (ESP32 only, returns 0 on other platforms).");
    AddFunction(m, "vmerror", "()", "Returns the last VM error code and resets it to ERR_NO_ERROR.");
    AddFunction(m, "platform", "()", "Returns an integer identifying the platform: 1=ESP32, 2=ESP32-S3, 4=Windows, 5=Web, 6=ESP32-P4.");
    AddFunction(m, "ink", "(color)", "Sets the text color for console output.");
    AddFunction(m, "paper", "(color)", "Sets the background color for console output.");
    AddFunction(m, "cls", "()", "Clears the console screen.");
    AddFunction(m, "encode64", "(string)", "Encodes a string to Base64 format.");
    // decode64 is the last entry of the last module, so it ends the catalogue order.
    AddFunction(m, "decode64", "(string)", "Decodes a Base64-encoded string back to its original form.");
  }
}
