-- Map insert and lookup as a script: the loops at the top level.
local n = 200000
local m = {}
local size = 0
for i = 0, n - 1 do
  local k = (i * 7919) % 1000003
  if m[k] == nil then size = size + 1 end
  m[k] = i
end
local found, sum = 0, 0
for i = 0, n - 1 do
  local v = m[(i * 31) % 1000003]
  if v ~= nil then
    found = found + 1
    sum = (sum + v) % 1000000
  end
end
local words = {}
for i = 0, 499 do words[i] = "w" .. i end
local counts, distinct = {}, 0
for i = 0, n - 1 do
  local w = words[(i * 13) % 500]
  local c = counts[w]
  if c == nil then distinct = distinct + 1; c = 0 end
  counts[w] = c + 1
end
print(found .. " " .. sum .. " " .. size .. " " .. distinct .. " " .. counts["w42"])
