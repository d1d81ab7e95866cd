-- Building one long string by appending short pieces in a loop.
local function run(n)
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
end

run(20000)
