-- A tight integer loop at the top level.
local n = 30000000
local total = 0
for i = 0, n - 1 do
  total = total + i % 7
end
print(total)
