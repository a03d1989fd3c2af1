outer { inner { deep { value 1 } } }
copy : outer/inner { more 2 }
