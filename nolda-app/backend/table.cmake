# filled by its module family
