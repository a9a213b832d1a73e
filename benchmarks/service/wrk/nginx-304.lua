-- GET of nginx's static file with If-None-Match naming its ETag: nginx
-- answers 304 itself (the peer of the service's conditional GET).
local etag = os.getenv("QV_ETAG")

request = function()
  return wrk.format("GET", nil, { ["If-None-Match"] = etag })
end
