-- String building and interning as a script: the loop and its state at the
-- top level.
local parts = {}
local total = 0
local hits = 0
for i = 0, 1000000 - 1 do
  local s = "key" .. (i % 1000)
  if s == "key7" then hits = hits + 1 end
  total = total + #s
  parts[#parts + 1] = s
end
local joined = table.concat(parts, ",")
print(total .. " " .. hits .. " " .. #joined)
