-- A game of life as a script: the grids and the generation loop at the top level.
local h, w = 64, 64
local a, b = {}, {}
for y = 0, h - 1 do
  a[y], b[y] = {}, {}
  for x = 0, w - 1 do a[y][x], b[y][x] = 0, 0 end
end
local seed = 42
for y = 0, h - 1 do
  for x = 0, w - 1 do
    seed = (seed * 75 + 74) % 65537
    if seed % 3 == 0 then a[y][x] = 1 end
  end
end
for g = 0, 99 do
  local grid, nextGrid = a, b
  if g % 2 == 1 then grid, nextGrid = b, a end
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
local alive = 0
for y = 0, h - 1 do
  for x = 0, w - 1 do alive = alive + a[y][x] end
end
print(alive)
