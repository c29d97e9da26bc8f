// The four server entry points.
