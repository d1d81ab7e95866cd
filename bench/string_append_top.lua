-- Appending short pieces to one string as a script: the loops at the top level.
local n = 20000
local s = ""
local pieces = {"ab", "cde", "f", "gh"}
for i = 0, n - 1 do
  s = s .. pieces[i % 4 + 1]
end
local t = ""
for i = 0, math.floor(n / 10) - 1 do
  t = t .. i .. ","
end
local _, fgh = s:gsub("fgh", "")
print(#s .. " " .. #t .. " " .. fgh .. " " .. (t:find("999,", 1, true) - 1))
