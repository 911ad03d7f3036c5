# Writes the helper's trust store with one entry: the project's own client tool, trusted as the
# app. Run with -DCLIENT=<client executable> -DSTORE=<trust store file>.
file(SHA256 "${CLIENT}" digest)
file(WRITE "${STORE}.tmp" "{\"clients\":[{\"sha256\":\"${digest}\",\"identifier\":\"com.Orvell.Pelmora\",\"teamIdentifier\":\"ZQ7TW3KX0B\",\"anchor\":\"apple generic\",\"certificateFields\":[\"1.2.840.113635.100.6.1.9\"],\"entitlements\":{\"com.apple.application-identifier\":\"ZQ7TW3KX0B.com.Orvell.Pelmora\",\"com.apple.security.app-sandbox\":true}}]}\n")
file(CHMOD "${STORE}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
file(RENAME "${STORE}.tmp" "${STORE}")
