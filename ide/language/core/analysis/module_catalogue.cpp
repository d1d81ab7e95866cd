// The module documentation catalogue: 21 modules (the last, _NativeStd, holds
// the global standard functions) with 242 functions, 56 constants, 58
// properties and one sub-module, in catalogue order. Names, kinds, order,
// parameter texts and return classes are fixed: completion, the hints and the
// checker's argument counts read them. Descriptions are one line each and
// stay within the 72 bytes CleanDescription keeps.
#include "ide/language/core/analysis/module_info.h"

// Builds the module documentation catalogue by calling AddModule once per module and attaching
// that module's functions, constants, properties and its single sub-module through the node it
// returns, all in the order written. Each module sits in its own brace block, so the local pointer
// m names a different node in each block. A function entry has a name, a parameter text and a
// one-line description. Entries whose result is an object add a fifth argument naming the
// catalogue module for that object. Some names appear twice in one module with different parameter
// texts, as loadTFT, stringify or Sprite.new do.
void TModuleInfoManager::BuildCatalogue() {
  {
    // Display adds 9 function entries (loadTFT counts twice), 1 sub-module, 2 constants and 5
    // properties. Every member call below passes this m, so each entry hangs under the node
    // created on this line and not under another module.
    TSymbolNode* m = AddModule("Display", "Functions and properties to manage the screen, background, and rendering modes.");
    AddFunction(m, "open", "(width, height)", "Opens the display window with the given width and height in pixels.");
    AddFunction(m, "close", "()", "Closes the display window and releases its images and font.");
    AddFunction(m, "update", "()", "Shows the frame drawn so far and prepares the next one.");
    AddFunction(m, "loadBG", "(filename)", "Loads a BMP image as the background drawn behind each frame.");
    AddFunction(m, "loadTFT", "(filename)", "Loads a BMP image as the skin drawn over the whole window.");
    // This second loadTFT entry differs from the first only in its parameter text. Together the
    // two calls give the one-argument and three-argument forms, and the checker takes argument
    // counts from these texts. Dropping either call removes that form.
    AddFunction(m, "loadTFT", "(x, y, filename)", "Loads a BMP image as the window skin; x and y are kept for old code.");
    AddFunction(m, "mode", "(mode)", "Sets the display mode (0, 1 or 2); without argument returns it.");
    AddFunction(m, "orientation", "(mode)", "Sets the display's orientation: 0 = 0°, 1 = 90°, 2 = 180°, 3 = 270°.");
    // This is the only AddSubModule call in the catalogue. It sits between orientation and the
    // width constant because entries keep the order they are written in. Its name matches the Draw
    // module further down apart from case, but nothing in this method links the two.
    AddSubModule(m, "draw", "Sub-module containing primitive drawing commands (shapes, text, bitmaps).");
    // Display gives width and height the constant kind. Sprite adds them as properties and GridMap
    // as functions, so each module keeps its own kind for the same name.
    AddConstant(m, "width", "Width of the display in pixels.");
    AddConstant(m, "height", "Height of the display in pixels.");
    AddFunction(m, "backlight", "(on)", "Turns the display backlight on or off.");
    // The four view and background properties, and the autoClear flag, describe what update does
    // each frame. Their descriptions should stay consistent with the update entry above.
    AddProperty(m, "viewWidth", "Width of the view rectangle that drawing is clipped to.");
    AddProperty(m, "viewHeight", "Height of the view rectangle that drawing is clipped to.");
    AddProperty(m, "posBG", "Position [x, y] of the background image inside the view.");
    AddProperty(m, "showBG", "Whether the background image is drawn at each update.");
    AddProperty(m, "autoClear", "Whether the view is cleared with the background colour at each update.");
  }
  {
    // File contributes 11 function entries and no constants or properties. Only open carries a
    // return class.
    TSymbolNode* m = AddModule("File", "File and directory management: open, read, write, copy, rename, delete.");
    // The fifth argument, File, names the module that describes the value open returns. It is the
    // only File entry with one. The \" escapes put plain double quotes into the stored description
    // text.
    AddFunction(m, "open", "(path, mode)", "Opens a file in the given mode (\"r\", \"w\", \"a\", \"rb\" ...) and returns it.", "File");
    AddFunction(m, "exists", "(path)", "Returns true if a file or folder exists at the path.");
    AddFunction(m, "size", "(path)", "Returns the size of a file in bytes.");
    AddFunction(m, "isDir", "(path)", "Returns true if the path is an existing folder.");
    AddFunction(m, "delete", "(path)", "Deletes a file.");
    AddFunction(m, "rename", "(oldPath, newPath)", "Renames or moves a file.");
    AddFunction(m, "copy", "(srcPath, dstPath)", "Copies a file byte for byte.");
    AddFunction(m, "mkDir", "(path)", "Creates a folder.");
    AddFunction(m, "rmDir", "(path)", "Removes an empty folder.");
    // setUnit and getUnit describe the same two unit strings. If the units change, both
    // descriptions must change together.
    AddFunction(m, "setUnit", "(unit)", "Selects the storage unit for relative paths: \"flash:\" or \"sd:\".");
    AddFunction(m, "getUnit", "()", "Returns the current storage unit, \"flash:\" or \"sd:\".");
  }
  {
    // JSON has three function entries. stringify appears twice, with one and two parameters,
    // following the same pattern as the Display overloads.
    TSymbolNode* m = AddModule("JSON", "Funciones para manejar y manipular datos JSON.");
    AddFunction(m, "parse", "(jsonString)", "Converts a JSON text into maps, lists, strings, numbers and booleans.");
    AddFunction(m, "stringify", "(data)", "Converts a value into compact JSON text.");
    AddFunction(m, "stringify", "(data, indent)", "Converts a value into JSON text indented by the given spaces.");
  }
  {
    // Math adds 15 function entries and 7 constants. abs, round and sqrt appear again in
    // _NativeStd, where the parameter text is (number) rather than (x), so the catalogue keeps two
    // separate entries under each name.
    TSymbolNode* m = AddModule("Math", "Common mathematical functions and constants.");
    AddFunction(m, "abs", "(x)", "Returns the absolute value of a number.");
    AddFunction(m, "sqrt", "(x)", "Returns the square root of a number as a float.");
    // average, max and min use "(...)" rather than named parameters, which marks them as taking
    // any number of arguments or one list. This is the form the checker reads their argument
    // counts from, so keep the exact text.
    AddFunction(m, "average", "(...)", "Returns the average of the numbers given, or of one list of numbers.");
    AddFunction(m, "floor", "(x)", "Returns the largest whole number not above x, as an integer.");
    AddFunction(m, "round", "(x)", "Rounds to the nearest whole number, halves away from zero.");
    AddFunction(m, "ceil", "(x)", "Returns the smallest whole number not below x, as an integer.");
    AddFunction(m, "max", "(...)", "Returns the largest of the numbers given, or of one list of numbers.");
    AddFunction(m, "min", "(...)", "Returns the smallest of the numbers given, or of one list of numbers.");
    AddFunction(m, "sin", "(x)", "Returns the sine of an angle in radians.");
    AddFunction(m, "cos", "(x)", "Returns the cosine of an angle in radians.");
    AddFunction(m, "tan", "(x)", "Returns the tangent of an angle in radians.");
    AddFunction(m, "pow", "(base, power)", "Returns base raised to the given power, as a float.");
    AddFunction(m, "sign", "(x)", "Returns 1 for a positive number, -1 for a negative one, else 0.");
    AddFunction(m, "signCopy", "(x, y)", "Returns the magnitude of x with the sign of y.");
    AddFunction(m, "rotateBatch", "(mat, points)", "Transforms an array of points in place by a 2D matrix.");
    // AddConstant takes only a name and a description. The digits here are therefore text shown in
    // hints, and the constant's value is not stored anywhere in this catalogue.
    AddConstant(m, "PI", "The ratio of a circle's circumference to its diameter (3.14159...).");
    AddConstant(m, "E", "Euler's number, the base of natural logarithms (2.71828...).");
    AddConstant(m, "LOG2E", "Base-2 logarithm of E (1.44269...).");
    AddConstant(m, "LOG10E", "Base-10 logarithm of E (0.43429...).");
    AddConstant(m, "SQRT2", "Square root of 2 (1.41421...).");
    AddConstant(m, "LN2", "Natural logarithm of 2 (0.69314...).");
    AddConstant(m, "LN10", "Natural logarithm of 10 (2.30258...).");
  }
  {
    // Draw adds 19 function entries (setPixel counts twice) and 2 properties. font comes after the
    // two properties, which shows that kinds are interleaved in catalogue order rather than
    // grouped.
    TSymbolNode* m = AddModule("Draw", "Functions for drawing graphic primitives, text, and bitmaps on the screen.");
    AddFunction(m, "line", "(x1, y1, x2, y2)", "Draws a line between two points in the draw colour.");
    // Optional parameters are written in square brackets. The notation varies across the file:
    // "[fill]" after a comma here, "[, contentType]" in Http, nested "[, use8 [, allowWrap]]" in
    // GridMap, and "[, waveform, ...]" in Sound. Each text should be left in the form it has.
    AddFunction(m, "circle", "(x, y, radius, [fill])", "Draws a circle around (x, y), filled when fill is true.");
    AddFunction(m, "ellipse", "(x, y, rx, ry, [fill])", "Draws an ellipse with radii rx and ry, filled when fill is true.");
    AddFunction(m, "rect", "(x, y, w, h, [fill])", "Draws a rectangle, filled when fill is true.");
    AddFunction(m, "polygon", "(vertices, [fill])", "Draws a closed polygon through a list of x, y pairs.");
    AddFunction(m, "setPixel", "(x, y)", "Sets one pixel to the draw colour.");
    // The second setPixel entry takes a single list argument, so the two setPixel calls give a
    // one-argument form and a two-argument form.
    AddFunction(m, "setPixel", "(list)", "Sets the pixel at the position of a list [x, y] to the draw colour.");
    AddFunction(m, "getPixel", "(x, y)", "Reads the colour of one pixel of the screen.");
    AddFunction(m, "cls", "([color])", "Clears the screen with the given colour or the background colour.");
    AddFunction(m, "text", "(x, y, text, [color])", "Draws text at (x, y) in the given colour or the draw colour.");
    AddFunction(m, "bitmap", "(x, y, bitmap, [rotation])", "Draws a bitmap at (x, y), rotated by the given degrees.");
    AddFunction(m, "bitmapOpaque", "(x, y, bitmap, [rotation])", "Draws a bitmap ignoring its transparent colour.");
    AddFunction(m, "bitmapBatch", "(bitmap, positions_array)", "Draws one bitmap at every x, y pair of an array.");
    AddFunction(m, "sprite", "(spriteOrList)", "Draws a sprite, or every active sprite of a list or array.");
    AddFunction(m, "bytes", "(x, y, w, h, bytesData, palette)", "Draws a byte buffer as an image, each byte an index into the palette.");
    AddFunction(m, "gridBitmap", "(grid, value, bitmap, x0, y0, stepX, stepY)", "Draws a bitmap at every grid map cell holding the value.");
    AddFunction(m, "tilemap", "(grid, [tileset, emptyTile])", "Draws a grid map as tiles taken from a tileset bitmap.");
    AddFunction(m, "scene", "(scene)", "Draws a scene's tile map and sprites through its camera.");
    // Both colour properties are written as 0xRRGGBB. For example, 0xFF0000 is full red with zero
    // green and blue, the same packing _NativeStd's rgb produces from three 0 to 255 components.
    AddProperty(m, "color", "The current drawing colour (0xRRGGBB).");
    AddProperty(m, "colorBG", "The background colour used to clear the screen (0xRRGGBB).");
    // font's parameter is in brackets because, as its description says, calling it with no
    // argument returns the current font. GC.factor, Http.timeout and GridMap.tEmpty follow the
    // same pattern.
    AddFunction(m, "font", "([index])", "Selects the text font; without argument returns the current one.");
  }
  {
    // Bytes adds 10 function entries. Only new and clone carry the Bytes return class. The other
    // eight describe operations on an existing buffer and have none.
    TSymbolNode* m = AddModule("Bytes", "Module for handling raw byte buffers and binary data manipulation.");
    AddFunction(m, "new", "(size)", "Creates a byte buffer of the given size.", "Bytes");
    AddFunction(m, "clone", "(bytes)", "Creates an independent copy of a byte buffer.", "Bytes");
    AddFunction(m, "fill", "(value)", "Sets every byte of the buffer to the value.");
    // The "(0..255)" range is that of the single byte read. write keeps only the low 8 bits of its
    // value, so writing 300 (0x12C) would store 0x2C, which is 44.
    AddFunction(m, "read", "(offset)", "Reads the byte at an index (0..255).");
    AddFunction(m, "write", "(offset, value)", "Writes the low 8 bits of the value at an index.");
    // Little-endian means the lower byte comes first. For example, bytes 0x34 then 0x12 at the
    // offset read back as 0x1234 through read16. The 32-bit pair uses the same ordering across
    // four bytes.
    AddFunction(m, "read16", "(offset)", "Reads the little-endian 16-bit value at an index.");
    AddFunction(m, "write16", "(offset, value)", "Writes a little-endian 16-bit value at an index.");
    AddFunction(m, "read32", "(offset)", "Reads the little-endian 32-bit value at an index.");
    AddFunction(m, "write32", "(offset, value)", "Writes a little-endian 32-bit value at an index.");
    AddFunction(m, "size", "()", "Returns the length of the buffer in bytes.");
  }
  {
    // Bitmap adds 5 function entries. Both load forms and new return a Bitmap. writeHeader and
    // writeLine return nothing the catalogue names.
    TSymbolNode* m = AddModule("Bitmap", "Functions for manipulating and creating bitmap images.");
    AddFunction(m, "load", "(filename)", "Loads a BMP image; black is its transparent colour.", "Bitmap");
    AddFunction(m, "load", "(filename, tcolor)", "Loads a BMP image with the given transparent colour.", "Bitmap");
    AddFunction(m, "new", "(width, height, color)", "Creates a bitmap of the given size filled with a colour.", "Bitmap");
    // As their texts describe, writeHeader and writeLine write a BMP file opened through
    // File.open: the header first, then one writeLine per pixel row.
    AddFunction(m, "writeHeader", "(file, width, height, bpp)", "Writes a BMP file header to an open file.");
    AddFunction(m, "writeLine", "(file, pixelList)", "Writes one row of 0xRRGGBB pixels to an open BMP file.");
  }
  {
    // Sprite adds 12 function entries (new counts twice), 6 constants and 36 properties, the most
    // properties of any module. load and both new forms carry the Sprite return class.
    TSymbolNode* m = AddModule("Sprite", "Management of animated sprites, including physics, collisions, and frame-based animations.");
    AddFunction(m, "load", "(path)", "Loads an exported sprite with its frames and frame rate.", "Sprite");
    AddFunction(m, "new", "(bitmapOrSprite)", "Creates a sprite from a bitmap or as a copy of a sprite.", "Sprite");
    AddFunction(m, "new", "(x, y, bitmapOrSprite)", "Creates a sprite at (x, y) from a bitmap or another sprite.", "Sprite");
    // The four body-type constants are the values the bodyType property's description lists.
    // RECTANGLE and CIRCLE below are the values colliderType reports.
    AddConstant(m, "VISUAL", "Body type: drawn and animated only, no physics.");
    AddConstant(m, "STATIC", "Body type: collides but never moves.");
    AddConstant(m, "DYNAMIC", "Body type: moved by forces, gravity and collisions.");
    AddConstant(m, "KINEMATIC", "Body type: moved by its velocity only, not by collisions.");
    AddConstant(m, "RECTANGLE", "Collider type: a rectangle.");
    AddConstant(m, "CIRCLE", "Collider type: a circle.");
    AddFunction(m, "nextFrame", "()", "Advances the animation to the next frame.");
    AddFunction(m, "addImage", "(bitmap)", "Appends a bitmap as a new animation frame.");
    AddFunction(m, "hits", "(other)", "Returns the sprites of a sprite or list that overlap this one.");
    AddFunction(m, "hitsGrid", "(gridmap, [tiles])", "Returns the grid map cells this sprite overlaps, optionally by value.");
    AddFunction(m, "mem", "()", "Returns the bytes used by the sprite's frame images.");
    AddFunction(m, "onGround", "()", "Returns true while the sprite's body rests on something.");
    AddFunction(m, "onCollision", "(callback, [minImpulse])", "Sets the function called when the sprite's body collides.");
    AddFunction(m, "applyForce", "(x, y)", "Adds a force to the sprite's body for the next physics step.");
    AddFunction(m, "applyImpulse", "(x, y)", "Changes the body's velocity at once by an impulse.");
    AddProperty(m, "x", "Horizontal position in world pixels.");
    AddProperty(m, "y", "Vertical position in world pixels.");
    // Access limits such as write only for pos, and read only for frames and colliderType, appear
    // only in the description text. Every property goes through the same AddProperty call.
    AddProperty(m, "pos", "Position as a list [x, y] (write only).");
    AddProperty(m, "angle", "Rotation in degrees about the pivot.");
    AddProperty(m, "spin", "Degrees per second added to the angle.");
    AddProperty(m, "pivot", "Rotation centre [x, y] relative to the sprite's corner.");
    AddProperty(m, "active", "Whether the sprite is drawn, animated and simulated.");
    AddProperty(m, "flipX", "Whether the sprite is drawn mirrored horizontally.");
    AddProperty(m, "flipY", "Whether the sprite is drawn mirrored vertically.");
    AddProperty(m, "frame", "Index of the current animation frame.");
    AddProperty(m, "frames", "Number of animation frames (read only).");
    // frameRate is measured in milliseconds per frame, so 100 shows ten frames per second. A value
    // of 0 stops the animation, as the description says.
    AddProperty(m, "frameRate", "Milliseconds per animation frame; 0 stops the animation.");
    AddProperty(m, "loop", "Whether the animation restarts after the last frame.");
    AddProperty(m, "yoyo", "Whether the animation plays back and forth.");
    AddProperty(m, "dir", "Animation direction: 1 forwards, -1 backwards.");
    AddProperty(m, "bodyType", "Physics body type: VISUAL, DYNAMIC, STATIC or KINEMATIC.");
    AddProperty(m, "velocity", "Velocity of the body as a list [vx, vy] in pixels per second.");
    AddProperty(m, "vx", "Horizontal velocity in pixels per second.");
    AddProperty(m, "vy", "Vertical velocity in pixels per second.");
    AddProperty(m, "force", "Force accumulated on the body as a list [fx, fy].");
    AddProperty(m, "acceleration", "Acceleration of the body as a list [ax, ay].");
    AddProperty(m, "friction", "Friction of the body, 0 to 1.");
    // According to this description, a mass of 0 or -2 ends up as 1, while 0.5 stays 0.5.
    AddProperty(m, "mass", "Mass of the body; values not above 0 become 1.");
    AddProperty(m, "elasticity", "Bounciness of the body, 0 to 1.");
    AddProperty(m, "rotates", "Whether collisions may rotate the body.");
    AddProperty(m, "angularVel", "Angular velocity in degrees per second.");
    AddProperty(m, "angularDamping", "How quickly the body's rotation slows down.");
    AddProperty(m, "gravityScale", "Factor applied to the scene's gravity for this body.");
    AddProperty(m, "damping", "How quickly the body's movement slows down.");
    AddProperty(m, "category", "Collision category bits of the body (0 to 65535).");
    AddProperty(m, "collideWith", "Mask of the categories the body collides with.");
    AddProperty(m, "bullet", "Whether the body uses continuous collision for high speeds.");
    // The length of the list tells the shapes apart: four numbers give a rectangle [x, y, w, h]
    // and three give a circle [x, y, r]. These match the RECTANGLE and CIRCLE constants above.
    AddProperty(m, "collider", "Collision shape: [x, y, w, h] rectangle or [x, y, r] circle.");
    AddProperty(m, "colliderType", "Shape of the collider: RECTANGLE or CIRCLE (read only).");
    AddProperty(m, "width", "Width of the current frame in pixels.");
    AddProperty(m, "height", "Height of the current frame in pixels.");
  }
  {
    // GPIO adds 11 function entries and 10 constants.
    TSymbolNode* m = AddModule("GPIO", "Functions to control and monitor GPIO pins.");
    AddFunction(m, "pinmode", "(pin, mode)", "Sets the mode of a pin (INPUT, OUTPUT, PULLUP, PULLDOWN ...).");
    AddFunction(m, "write", "(pin, value)", "Sets the digital level of a pin.");
    AddFunction(m, "read", "(pin)", "Returns the digital level of a pin.");
    AddFunction(m, "awrite", "(pin, value)", "Writes a PWM duty value to a pin.");
    AddFunction(m, "aread", "(pin)", "Returns the analog value read on a pin.");
    // resolution and frequency list two call forms in one text joined by "or", where other modules
    // add a separate entry for each form.
    AddFunction(m, "resolution", "(bits) or (pin, bits)", "Sets the PWM resolution in bits.");
    AddFunction(m, "frequency", "(frequency) or (pin, frequency)", "Sets the PWM frequency in Hz.");
    AddFunction(m, "getduty", "(pin)", "Returns the PWM duty of a pin; 0 when it has none.");
    AddFunction(m, "detach", "(pin)", "Releases the PWM channel of a pin.");
    AddFunction(m, "onInterrupt", "(pin, mode, callback)", "Calls a function when the pin's level changes as the mode says.");
    AddFunction(m, "offInterrupt", "(pin)", "Removes the interrupt function of a pin.");
    // The first five constants are pin modes for pinmode. RISING through ONHIGH are the modes that
    // onInterrupt's mode parameter accepts.
    AddConstant(m, "INPUT", "Pin mode: digital input.");
    AddConstant(m, "OUTPUT", "Pin mode: digital output.");
    AddConstant(m, "PULLUP", "Pin mode: input with the pull-up resistor on.");
    AddConstant(m, "PULLDOWN", "Pin mode: input with the pull-down resistor on.");
    AddConstant(m, "OPEN_DRAIN", "Pin mode: open-drain output.");
    AddConstant(m, "RISING", "Interrupt on a rising edge.");
    AddConstant(m, "FALLING", "Interrupt on a falling edge.");
    AddConstant(m, "CHANGE", "Interrupt on any level change.");
    AddConstant(m, "ONLOW", "Interrupt while the pin is low.");
    AddConstant(m, "ONHIGH", "Interrupt while the pin is high.");
  }
  {
    // GC adds 5 function entries. enable, disable and isEnable act on the same on/off switch.
    TSymbolNode* m = AddModule("GC", "Functions for garbage collection and dynamic memory management.");
    AddFunction(m, "collect", "()", "Runs the garbage collector now and returns the bytes freed.");
    AddFunction(m, "isEnable", "()", "Returns true while the garbage collector is switched on.");
    AddFunction(m, "enable", "()", "Switches the garbage collector on.");
    AddFunction(m, "disable", "()", "Switches the garbage collector off.");
    AddFunction(m, "factor", "([value])", "Sets the heap growth factor; without argument returns it.");
  }
  {
    // Http adds 7 function entries. status and error report on the most recent get or post.
    // Headers set with setHeader remain in place until clearHeaders is called.
    TSymbolNode* m = AddModule("Http", "Provides functions to perform HTTP requests and handle server responses.");
    AddFunction(m, "get", "(url)", "Sends a GET request and returns the response body, or nil.");
    AddFunction(m, "post", "(url, body [, contentType])", "Sends a POST request with a body and returns the response, or nil.");
    AddFunction(m, "setHeader", "(key, value)", "Sets a header sent with every following request.");
    AddFunction(m, "clearHeaders", "()", "Removes every header set with setHeader.");
    AddFunction(m, "status", "()", "Returns the HTTP status code of the last request.");
    AddFunction(m, "error", "()", "Returns the error text of the last request.");
    AddFunction(m, "timeout", "([ms])", "Sets the request time-out in milliseconds; without argument returns it.");
  }
  {
    // MQTT adds 6 function entries, with no constants or properties.
    TSymbolNode* m = AddModule("MQTT", "MQTT publish, subscriptions and callbacks.");
    AddFunction(m, "publish", "(topic, payload)", "Publishes a message to a topic.");
    AddFunction(m, "subscribe", "(topic)", "Subscribes to a topic.");
    AddFunction(m, "unsubscribe", "(topic)", "Cancels the subscription to a topic.");
    AddFunction(m, "callback", "(callback)", "Sets the function called for each message received.");
    AddFunction(m, "isConnect", "()", "Returns true while the connection to the broker is up.");
    AddFunction(m, "pubinfo", "()", "Prints the client's version information.");
  }
  {
    // GridMap adds 20 function entries and 9 properties. new, load, clone and dMap carry the
    // GridMap return class.
    TSymbolNode* m = AddModule("GridMap", "Management of tile-based maps, including collisions, pathfinding, and line of sight.");
    AddFunction(m, "new", "(width, height)", "Creates a grid map of the given size in cells, all 0.", "GridMap");
    AddFunction(m, "load", "(path)", "Loads a grid map from a tile map file.", "GridMap");
    AddFunction(m, "set", "(x, y, value)", "Sets the value (0..255) of a cell.");
    AddFunction(m, "get", "(x, y)", "Returns the value of a cell.");
    AddFunction(m, "clear", "(value)", "Sets every cell to the value.");
    AddFunction(m, "clone", "()", "Returns a new grid map with the same size and cells.", "GridMap");
    // One bracket around both parameters means tSize takes both of them or neither: two arguments
    // set the tile size and none returns it.
    AddFunction(m, "tSize", "([width, height])", "Sets the tile size in pixels; without arguments returns it.");
    AddFunction(m, "find", "(value)", "Returns the positions x, y of every cell holding the value.");
    AddFunction(m, "has", "(value)", "Returns true if some cell holds the value.");
    AddFunction(m, "count", "(value)", "Returns the number of cells holding the value.");
    // The nested brackets allow two, three or four arguments: allowWrap can be given only when
    // use8 is also given.
    AddFunction(m, "around", "(x, y [, use8 [, allowWrap]])", "Returns the values of the neighbours of a cell.");
    AddFunction(m, "see", "(x1, y1, x2, y2, blocking)", "Returns true if no blocking cell lies on the line between two cells.");
    // dMap carries the GridMap return class, like new, load and clone, because the distance map it
    // returns is itself a grid map.
    AddFunction(m, "dMap", "(targets [, passables [, allowWrap]])", "Returns a distance map: each cell's step count to the nearest target.", "GridMap");
    AddFunction(m, "path", "(sx, sy, gx, gy)", "Returns a shortest path between two cells, or nil.");
    AddFunction(m, "nearest", "(targets, sx, sy [, passables [, allowWrap]])", "Returns the path from a cell to the nearest target cell, or nil.");
    AddFunction(m, "dir", "(x, y [, use8Dirs])", "Returns the direction (1..8) of the lowest neighbour, or 0.");
    AddFunction(m, "hits", "(sprite)", "Collides a sprite or list of sprites with the map's solid cells.");
    // The map's x and y are properties, while width and height below are functions, so they appear
    // under different kinds in the catalogue.
    AddProperty(m, "x", "Horizontal position of the map in world pixels.");
    AddProperty(m, "y", "Vertical position of the map in world pixels.");
    AddFunction(m, "width", "()", "Returns the width of the map in cells.");
    AddFunction(m, "height", "()", "Returns the height of the map in cells.");
    AddFunction(m, "tEmpty", "([value])", "Sets the cell value drawn as nothing; without argument returns it.");
    AddProperty(m, "elasticity", "Bounciness of sprites against the map, 0 to 1.");
    AddProperty(m, "bouncy", "Whether sprites bounce off the map.");
    AddProperty(m, "wrapX", "Whether the map wraps around horizontally.");
    AddProperty(m, "wrapY", "Whether the map wraps around vertically.");
    AddProperty(m, "tileset", "Bitmap whose tiles are drawn for the cell values, or nil.");
    // solids and platforms both hold lists of cell values. Their descriptions allow nil, meaning
    // no such list.
    AddProperty(m, "solids", "List of the cell values that block sprites and searches, or nil.");
    AddProperty(m, "platforms", "List of the cell values that are one-way platforms, or nil.");
  }
  {
    // Timer adds 3 function entries. The id returned by after and every is the timerId that clear
    // accepts.
    TSymbolNode* m = AddModule("Timer", "Module for managing asynchronous timers and delayed callbacks.");
    AddFunction(m, "after", "(ms, callback, [userData])", "Calls a function once after a delay; returns the timer id.");
    AddFunction(m, "every", "(ms, callback, [userData])", "Calls a function repeatedly at an interval; returns the timer id.");
    AddFunction(m, "clear", "(timerId)", "Cancels a timer.");
  }
  {
    // Input adds 5 function entries. map binds an action id that pressed, justPressed and released
    // then query, and update is the entry that reads every mapped key and pin.
    TSymbolNode* m = AddModule("Input", "Handles keyboard and GPIO input mapping and state queries.");
    AddFunction(m, "map", "(actionId, key/pin)", "Binds an action to a key name or a GPIO pin.");
    AddFunction(m, "pressed", "(actionId)", "Returns true while the action's key or pin is held down.");
    AddFunction(m, "justPressed", "(actionId)", "Returns true if the action was pressed since the last check.");
    AddFunction(m, "released", "(actionId)", "Returns true if the action was released since the last check.");
    AddFunction(m, "update", "()", "Reads the state of every mapped key and pin.");
  }
  {
    // I2C adds 11 function entries and 2 constants. PORT0 and PORT1 are the values for the port
    // parameter that every function here takes first.
    TSymbolNode* m = AddModule("I2C", "Module for communication with devices using the I2C (Inter-Integrated Circuit) protocol.");
    AddFunction(m, "init", "(port, sda, scl, freq)", "Starts an I2C port on the given pins and clock frequency.");
    AddFunction(m, "close", "(port)", "Stops an I2C port.");
    AddFunction(m, "setTimeOut", "(port, ms)", "Sets the time-out of a port in milliseconds.");
    AddFunction(m, "scan", "(port)", "Returns the addresses of the devices that answer on a port.");
    AddFunction(m, "write", "(port, address, data_list)", "Writes a list of bytes to a device.");
    AddFunction(m, "read", "(port, address, length)", "Reads a number of bytes from a device as a list.");
    AddFunction(m, "transfer", "(port, address, write_data, read_len)", "Writes bytes to a device, then reads its answer as a list.");
    AddFunction(m, "writeReg", "(port, address, reg, value)", "Writes a byte to a device register.");
    AddFunction(m, "readReg", "(port, address, reg)", "Reads a byte from a device register.");
    // The optional littleEndian flag on readReg16 and writeReg16 picks the byte order of the
    // 16-bit register value. It is the last parameter in both texts.
    AddFunction(m, "readReg16", "(port, address, reg, [littleEndian])", "Reads a 16-bit value from a device register.");
    AddFunction(m, "writeReg16", "(port, address, reg, value, [littleEndian])", "Writes a 16-bit value to a device register.");
    AddConstant(m, "PORT0", "The first I2C port.");
    AddConstant(m, "PORT1", "The second I2C port.");
  }
  {
    // Scene adds 17 function entries, 3 constants and 6 properties. CLAMP, FREE and WRAP are the
    // per-axis values that cameraMode takes.
    TSymbolNode* m = AddModule("Scene", "Management of scenes, cameras, sprite physics, and world boundaries.");
    AddFunction(m, "new", "()", "Creates an empty scene.", "Scene");
    AddConstant(m, "CLAMP", "Camera mode: stop at the world bounds.");
    AddConstant(m, "FREE", "Camera mode: move without limits.");
    AddConstant(m, "WRAP", "Camera mode: wrap around the world bounds.");
    AddFunction(m, "setGridMap", "(gridmap)", "Sets the scene's tile map; nil removes it.");
    AddFunction(m, "getGridMap", "()", "Returns the scene's tile map, or nil.");
    AddFunction(m, "addSprite", "(sprite)", "Adds a sprite to the scene.");
    AddFunction(m, "removeSprite", "(sprite)", "Removes a sprite from the scene.");
    AddFunction(m, "clearSprites", "()", "Removes every sprite from the scene.");
    AddFunction(m, "spriteCount", "()", "Returns the number of sprites in the scene.");
    AddFunction(m, "setCamera", "(x, y)", "Moves the camera to a world position and stops following.");
    AddFunction(m, "getCamera", "()", "Returns the camera position as a list [x, y].");
    // Going by these texts, follow and setCamera work against each other: setCamera stops
    // following, and unfollow does the same without moving the camera.
    AddFunction(m, "follow", "(sprite, [smoothFactor])", "Makes the camera follow a sprite, smoothly when the factor is below 1.");
    AddFunction(m, "unfollow", "()", "Stops the camera following a sprite.");
    AddFunction(m, "setBounds", "(minX, minY, maxX, maxY)", "Limits the camera to a world rectangle.");
    AddFunction(m, "setBoundsFromGrid", "()", "Limits the camera to the area of the scene's tile map.");
    AddFunction(m, "clearBounds", "()", "Removes the camera limits.");
    // As with tSize, one bracket around both modes means cameraMode takes two arguments to set the
    // modes or none to return them.
    AddFunction(m, "cameraMode", "([modeX, modeY])", "Sets or returns the camera modes per axis: CLAMP, FREE or WRAP.");
    AddFunction(m, "update", "()", "Steps the physics, the animations and the camera of the scene.");
    // stepRate is the number of fixed physics steps per second, so 60 means 60 steps each second.
    // 0 switches to one step per update call instead.
    AddProperty(m, "stepRate", "Fixed physics steps per second; 0 steps once per update.");
    AddFunction(m, "sleepAll", "()", "Puts every body of the scene to sleep.");
    AddProperty(m, "gravity", "Vertical gravity of the world in pixels per second squared.");
    AddProperty(m, "physics", "Whether update runs the physics step.");
    AddProperty(m, "iters", "Solver iterations per physics step (1 to 255).");
    AddProperty(m, "maxDelta", "Longest frame time in seconds one update takes into account.");
    AddProperty(m, "sleeping", "Whether resting bodies may fall asleep.");
  }
  {
    // Power adds 5 function entries and 6 constants. wakeReason returns one of the six WAKE_
    // constants.
    TSymbolNode* m = AddModule("Power", "Provides power management and low-power mode control functions.");
    AddFunction(m, "wakeOnTimer", "(microseconds)", "Wakes the board from sleep after the given time.");
    AddFunction(m, "wakeOnPin", "(pin, level)", "Wakes the board from sleep when a pin reaches a level.");
    AddFunction(m, "wakeOnGPIO", "()", "Wakes the board from light sleep on GPIO activity.");
    AddFunction(m, "sleep", "()", "Puts the board into low-power sleep.");
    AddFunction(m, "wakeReason", "()", "Returns why the board woke up: one of the WAKE_ constants.");
    AddConstant(m, "WAKE_UNDEFINED", "Wake reason: not a wake-up from sleep.");
    AddConstant(m, "WAKE_TIMER", "Wake reason: the sleep timer ran out.");
    AddConstant(m, "WAKE_EXT0", "Wake reason: the single wake-up pin.");
    AddConstant(m, "WAKE_EXT1", "Wake reason: one of several wake-up pins.");
    AddConstant(m, "WAKE_GPIO", "Wake reason: GPIO activity during light sleep.");
    AddConstant(m, "WAKE_UART", "Wake reason: serial input.");
  }
  {
    // LED adds 12 function entries and 6 constants. new is the only entry with the LED return
    // class. The six order constants are the values setOrder takes.
    TSymbolNode* m = AddModule("LED", "Module for controlling WS2812 / NeoPixel LED strips.");
    AddFunction(m, "new", "(pin, count)", "Creates an LED strip of count LEDs on a pin.", "LED");
    AddConstant(m, "GRB", "Colour order green, red, blue (the usual WS2812 order).");
    AddConstant(m, "RGB", "Colour order red, green, blue.");
    AddConstant(m, "BRG", "Colour order blue, red, green.");
    AddConstant(m, "RBG", "Colour order red, blue, green.");
    AddConstant(m, "GBR", "Colour order green, blue, red.");
    AddConstant(m, "BGR", "Colour order blue, green, red.");
    // Each colour channel runs from 0 to 255. setPixel(0, 255, 0, 0) describes the first LED set
    // to full red, and according to clear's text it changes only at the next show.
    AddFunction(m, "setPixel", "(index, r, g, b)", "Sets the colour of one LED (0..255 per channel).");
    AddFunction(m, "setHSV", "(index, h, s, v)", "Sets the colour of one LED from hue, saturation and value.");
    AddFunction(m, "getPixel", "(index)", "Returns the colour of one LED as a list [r, g, b].");
    AddFunction(m, "fill", "(r, g, b)", "Sets every LED to one colour.");
    AddFunction(m, "fillHSV", "(h, s, v)", "Sets every LED to one colour given as hue, saturation and value.");
    AddFunction(m, "setBrightness", "(value)", "Sets the brightness of the strip (0..255).");
    AddFunction(m, "clear", "()", "Turns every LED off at the next show.");
    AddFunction(m, "show", "()", "Sends the colours to the strip.");
    AddFunction(m, "length", "()", "Returns the number of LEDs of the strip.");
    AddFunction(m, "setOrder", "(order)", "Sets the colour order of the strip (GRB, RGB ...).");
    AddFunction(m, "close", "()", "Turns the strip off and releases it.");
  }
  {
    // Sound adds 32 function entries (noise counts twice) and 14 constants, the most functions of
    // any module.
    TSymbolNode* m = AddModule("Sound", "Generates tones, noise and PCM, and manages multi-channel audio playback.");
    AddFunction(m, "init", "()", "Opens the audio device; returns false when it cannot.");
    AddFunction(m, "close", "()", "Stops all sound and closes the audio device.");
    // Optional parameters here are written as "[, waveform, ...]" with no space before the
    // bracket. The bracket covers every parameter after volume, so tone takes from three to six
    // arguments.
    AddFunction(m, "tone", "(channel, frequency, volume[, waveform, durationMs, priority])", "Plays a tone on a channel (0..3) with a waveform.");
    AddFunction(m, "pulse", "(channel, frequency, volume, duty[, durationMs, priority])", "Plays a pulse wave with the given duty (1..99) on a channel.");
    AddFunction(m, "noise", "(volume, period[, durationMs, priority])", "Plays noise on the noise channel.");
    // The second noise form has five parameters, all required, with mode third. The first form
    // takes two to four arguments. A five-argument call such as noise(v, p, NOISE_WHITE, 100, 1)
    // fits only this text.
    AddFunction(m, "noise", "(volume, period, mode, durationMs, priority)", "Plays noise of a given mode (NOISE_WHITE ...) on the noise channel.");
    AddFunction(m, "fade", "(channel, targetVolume, durationMs)", "Fades the volume of a channel over a time.");
    AddFunction(m, "slideFreq", "(channel, targetFrequency, durationMs)", "Slides the frequency of a channel over a time.");
    AddFunction(m, "slideDuty", "(channel, targetDuty, durationMs)", "Slides the pulse duty of a channel over a time.");
    AddFunction(m, "slideNoise", "(targetPeriod, durationMs)", "Slides the period of the noise channel over a time.");
    AddFunction(m, "vibrato", "(channel, depth, rateTenthsHz[, delayMs])", "Adds vibrato (frequency wobble) to a channel.");
    AddFunction(m, "pwm", "(channel, depth, rateTenthsHz[, delayMs])", "Sweeps the pulse duty of a channel back and forth.");
    AddFunction(m, "tremolo", "(channel, depth, rateTenthsHz[, delayMs])", "Adds tremolo (volume wobble) to a channel.");
    AddFunction(m, "setRelease", "(channel, releaseMs)", "Sets how long a channel takes to fade out when stopped.");
    AddFunction(m, "envelope", "(channel, attackMs, decayMs, sustainVolume, releaseMs)", "Sets the attack, decay, sustain and release of a channel.");
    AddFunction(m, "loadSample", "(sampleId, bytes, originalFreq)", "Stores 8-bit PCM samples from a byte buffer in a sample slot.");
    // The channel for playSample is S0 or S1 from the constants below. sampleId refers to a slot
    // filled earlier by loadSample.
    AddFunction(m, "playSample", "(channel, sampleId, freq, loop)", "Plays a stored sample on a sample channel (S0 or S1).");
    AddFunction(m, "unloadSample", "(sampleId)", "Frees a sample slot.");
    // The music entries describe a sequence: loadMusic first, then playMusic, with seek, pause,
    // resume and stop acting on that loaded music until unloadMusic.
    AddFunction(m, "loadMusic", "(bytesOrPath)", "Loads compiled music from a byte buffer or a file.");
    AddFunction(m, "unloadMusic", "()", "Stops and unloads the music.");
    AddFunction(m, "playMusic", "([loop])", "Plays the loaded music from its beginning.");
    AddFunction(m, "seekMusic", "(ms)", "Moves the music to a position in milliseconds.");
    AddFunction(m, "stopMusic", "()", "Stops the music.");
    AddFunction(m, "pauseMusic", "()", "Pauses the music.");
    AddFunction(m, "resumeMusic", "()", "Resumes paused music.");
    AddFunction(m, "setMusicVolume", "(volume)", "Sets the volume of the music (0..255).");
    AddFunction(m, "isMusicPlaying", "()", "Returns true while music plays and is not paused.");
    AddFunction(m, "stop", "(channel)", "Stops the sound of a channel.");
    AddFunction(m, "stopAll", "()", "Silences every channel.");
    AddFunction(m, "setVolume", "(channel, volume)", "Sets the volume of a channel at once.");
    AddFunction(m, "setMasterVolume", "(volume)", "Sets the volume of all sound (0..255).");
    AddFunction(m, "isPlaying", "(channel)", "Returns true while a channel is sounding.");
    AddConstant(m, "SQUARE", "Waveform: square wave.");
    AddConstant(m, "TRIANGLE", "Waveform: triangle wave.");
    AddConstant(m, "SAW", "Waveform: sawtooth wave.");
    AddConstant(m, "PULSE", "Waveform: pulse wave with adjustable duty.");
    AddConstant(m, "SINE", "Waveform: sine wave.");
    AddConstant(m, "NOISE_WHITE", "Noise mode: white noise.");
    AddConstant(m, "NOISE_PERIODIC", "Noise mode: periodic (metallic) noise.");
    AddConstant(m, "NOISE_SHORT", "Noise mode: short-cycle noise.");
    AddConstant(m, "NOISE_DARK", "Noise mode: dark (low-pass) noise.");
    AddConstant(m, "S0", "The first sample channel.");
    AddConstant(m, "S1", "The second sample channel.");
    AddConstant(m, "MAX_VOLUME", "The largest volume (255).");
    AddConstant(m, "MAX_SAMPLES", "The number of sample slots (32).");
    AddConstant(m, "SAMPLE_RATE", "The output sample rate in Hz.");
  }
  {
    // _NativeStd adds 24 function entries and no other kinds. Its abs, round and sqrt share their
    // names with Math entries but have their own parameter texts and descriptions.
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
    // random's parameter text uses "|" between its alternatives. This is a third notation,
    // alongside separate entries and GPIO's "or".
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
    AddFunction(m, "decode64", "(string)", "Decodes a Base64-encoded string back to its original form.");
  }
}
