-- A game of life on a 2-D grid that wraps at the edges.
local function step(grid, nextGrid, h, w)
  for y = 0, h - 1 do
    local up, down = (y + h - 1) % h, (y + 1) % h
    for x = 0, w - 1 do
      local left, right = (x + w - 1) % w, (x + 1) % w
      local n = grid[up][left] + grid[up][x] + grid[up][right] + grid[y][left] + grid[y][right]
        + grid[down][left] + grid[down][x] + grid[down][right]
      if n == 3 or (n == 2 and grid[y][x] == 1) then nextGrid[y][x] = 1 else nextGrid[y][x] = 0 end
    end
  end
end

local function grid(h, w)
  local g = {}
  for y = 0, h - 1 do
    g[y] = {}
    for x = 0, w - 1 do g[y][x] = 0 end
  end
  return g
end

local function run(h, w, generations)
  local a, b = grid(h, w), grid(h, w)
  local seed = 42
  for y = 0, h - 1 do
    for x = 0, w - 1 do
      seed = (seed * 75 + 74) % 65537
      if seed % 3 == 0 then a[y][x] = 1 end
    end
  end
  for _ = 1, generations / 2 do
    step(a, b, h, w)
    step(b, a, h, w)
  end
  local alive = 0
  for y = 0, h - 1 do
    for x = 0, w - 1 do alive = alive + a[y][x] end
  end
  print(alive)
end

run(64, 64, 100)
