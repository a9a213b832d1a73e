-- PUT of a quote with If-Match naming the version the last answer gave.
-- Run with as many connections as threads: each thread writes its own
-- quote, one request at a time, so its version follows its answers.
-- QV_DEVIS: a file of "id version" lines, one per thread; QV_CORPS: the
-- document; QV_JETON: the ID token.
local lignes = {}
for l in io.lines(os.getenv("QV_DEVIS")) do table.insert(lignes, l) end
local suivante = 0

setup = function(thread)
  suivante = suivante + 1
  local id, version = lignes[suivante]:match("(%S+) (%S+)")
  thread:set("id", id)
  thread:set("version", version)
end

init = function(args)
  local f = io.open(os.getenv("QV_CORPS"), "rb")
  corps = f:read("*a")
  f:close()
  jeton = os.getenv("QV_JETON")
  refus = 0
end

request = function()
  return wrk.format("PUT", "/api/projets/" .. id, {
    ["Authorization"] = "Bearer " .. jeton,
    ["Content-Type"] = "application/json",
    ["If-Match"] = '"' .. version .. '"',
  }, corps)
end

response = function(status, headers, body)
  local etag = headers["ETag"] or headers["etag"]
  if status == 200 and etag then
    version = etag:gsub('"', "")
  else
    refus = refus + 1
  end
end
