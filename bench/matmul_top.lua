-- Nested loops over arrays at the top level: multiply two n*n matrices of doubles.
local n = 200

local function matrix(seed)
  local m = {}
  for i = 0, n - 1 do
    local row = {}
    for j = 0, n - 1 do
      row[j + 1] = (i * seed + j) % 17 - 8.0
    end
    m[i + 1] = row
  end
  return m
end

local a = matrix(3)
local b = matrix(5)
local c = {}
for i = 1, n do
  local ai = a[i]
  local row = {}
  for j = 1, n do
    local sum = 0.0
    for k = 1, n do
      sum = sum + ai[k] * b[k][j]
    end
    row[j] = sum
  end
  c[i] = row
end
local t = 0.0
for i = 1, n do t = t + c[i][i] end
print(string.format("%d %d", t, c[8][12]))
