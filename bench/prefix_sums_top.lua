-- Prefix sums and range queries as a script: the loops at the top level.
local n = 300000
local values = {}
local seed = 7
for i = 0, n - 1 do
  seed = (seed * 75 + 74) % 65537
  values[i] = seed % 1000
end
local prefix = {[0] = 0}
for i = 0, n - 1 do prefix[i + 1] = prefix[i] + values[i] end
local checksum = 0
for _ = 1, 600000 do
  seed = (seed * 75 + 74) % 65537
  local a = seed % n
  seed = (seed * 75 + 74) % 65537
  local b = seed % n
  if a > b then a, b = b, a end
  checksum = (checksum + prefix[b + 1] - prefix[a]) % 1000007
end
local best = 0
for i = 0, n - 100 do
  local window = prefix[i + 100] - prefix[i]
  if window > best then best = window end
end
print(prefix[n] .. " " .. checksum .. " " .. best)
