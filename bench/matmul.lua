-- Nested loops over arrays: multiply two n*n matrices of doubles.
local function matrix(n, seed)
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

local function multiply(a, b, n)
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
  return c
end

local function trace(m, n)
  local t = 0.0
  for i = 1, n do t = t + m[i][i] end
  return t
end

local n = 200
local c = multiply(matrix(n, 3), matrix(n, 5), n)
print(string.format("%d %d", trace(c, n), c[8][12]))
