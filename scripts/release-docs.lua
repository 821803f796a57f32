-- pandoc filter for the packaged documents: a link to one of the Markdown documents goes
-- to its HTML page beside it, anchors and all, so the links work in the unpacked folder.
function Link(link)
    local target = link.target
    if not target:match("^%a[%w+.-]*:") then
        link.target = target:gsub("%.md$", ".html"):gsub("%.md#", ".html#")
    end
    return link
end
