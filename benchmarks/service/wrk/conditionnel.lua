-- GET of one quote with If-None-Match naming its current version: 304.
-- The version comes from the environment (QV_VERSION), the token too.
local version = os.getenv("QV_VERSION")
local jeton = os.getenv("QV_JETON")

request = function()
  return wrk.format("GET", nil, {
    ["Authorization"] = "Bearer " .. jeton,
    ["If-None-Match"] = '"' .. version .. '"',
  })
end
